// The inbox page's Content-Security-Policy admits its own script and style by their SHA-256, which
// each system's cryptography computes: known digests, and the policy against the page's texts.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tools/sandbox/html_page.h"
#include "tools/sandbox/platform/sha256.h"

namespace smsotp::sandbox {
namespace {

std::string hex(const std::array<unsigned char, 32>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char byte : bytes) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

TEST(PagePolicy, Sha256GivesTheStandardsDigests) {
  const struct {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // Two blocks once padded.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) EXPECT_EQ(hex(sha256(c.input)), c.digest) << c.input.size();
}

// RFC 4648 base64 with padding, written apart from the page's own encoding.
std::string base64(const std::array<unsigned char, 32>& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    const unsigned group = unsigned{bytes[i]} << 16 | (left > 1 ? unsigned{bytes[i + 1]} << 8 : 0) |
                           (left > 2 ? unsigned{bytes[i + 2]} : 0);
    out += kAlphabet[group >> 18 & 63];
    out += kAlphabet[group >> 12 & 63];
    out += left > 1 ? kAlphabet[group >> 6 & 63] : '=';
    out += left > 2 ? kAlphabet[group & 63] : '=';
  }
  return out;
}

// The text between the first `open` and the `close` after it.
std::string between(const std::string& page, const std::string& open, const std::string& close) {
  const auto start = page.find(open);
  if (start == std::string::npos) return "(no " + open + ")";
  const auto end = page.find(close, start + open.size());
  return page.substr(start + open.size(), end - start - open.size());
}

// The digests of the page's script and style, base64 with padding, as browsers compare them.
TEST(PagePolicy, NamesThePagesOwnScriptAndStyle) {
  const std::string page = html_page({}, {.send_url = "/api/v2.04/send/sms"});
  const std::string policy = page_security_policy();
  const std::string script = between(page, "<script>", "</script>");
  const std::string style = between(page, "<style>", "</style>");
  ASSERT_GT(script.size(), 100u);
  ASSERT_GT(style.size(), 100u);
  ASSERT_EQ(base64(sha256("abc")), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
  EXPECT_EQ(between(policy, "script-src 'sha256-", "'"), base64(sha256(script))) << policy;
  EXPECT_EQ(between(policy, "style-src 'sha256-", "'"), base64(sha256(style))) << policy;
}

}  // namespace
}  // namespace smsotp::sandbox

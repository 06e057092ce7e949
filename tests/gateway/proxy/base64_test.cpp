#include "common/base64.h"

#include <gtest/gtest.h>

#include "gateway/proxy/route.h"

namespace smsotp::gateway::proxy {
namespace {

TEST(Base64, EncodesTheRfcVectors) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(base64_encode(in), out) << in;
    EXPECT_EQ(base64_decode(out), in) << out;
  }
  // Cut short, unpadded or not Base64 at all.
  EXPECT_EQ(base64_decode("Zm9vYm"), "foob");
  EXPECT_EQ(base64_decode("Zm9vYg"), "foob");
  EXPECT_EQ(base64_decode("Zm9v!"), std::nullopt);
}

TEST(Base64, DecodesExactlyOnlyWhatTheEncoderWrites) {
  EXPECT_EQ(base64_decode_exact("+/+/"), "\xFB\xFF\xBF");
  for (const char* bad : {"Zg", "Zg=", "Zg===", "=Zg=", "Z=g=", "Zg==Zg==", "Zm9v YmFy", "Zm9-",
                          "dXNlcjpwYXNz\n", "Basic dXNlcjpwYXNz"}) {
    EXPECT_EQ(base64_decode_exact(bad), std::nullopt) << bad;
  }
}

TEST(Base64, UsesTheStandardAlphabetForHighBytes) {
  EXPECT_EQ(base64_encode("\xFB\xFF\xBF"), "+/+/");
  EXPECT_EQ(base64_encode(std::string("\0\0", 2)), "AAA=");
}

TEST(ProxyAuthorization, IsBasicOverUserColonPasswordOnlyWithCredentials) {
  ProxyAddress proxy{.scheme = "http", .host = {url::HostKind::kDomain, "proxy"}};
  EXPECT_EQ(proxy.authorization(), std::nullopt);
  proxy.credentials = ProxyCredentials{"Aladdin", "open sesame"};
  EXPECT_EQ(proxy.authorization(), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  proxy.credentials = ProxyCredentials{"", "p:w"};
  EXPECT_EQ(proxy.authorization(), "Basic OnA6dw==");
}

}  // namespace
}  // namespace smsotp::gateway::proxy

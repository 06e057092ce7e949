// domain_to_ascii against ICU over generated hosts.

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "gateway/url/idna/domain_to_ascii.h"
#include "gateway/url/idna/punycode.h"
#include "icu_oracle.h"

namespace {

struct Pool {
  char32_t first;
  char32_t last;
};

// Scripts and the characters that trip the rules: case, compatibility forms, combining marks,
// joiners and viramas, right-to-left letters and digits, Hangul, label separators; and, last,
// anything at all.
constexpr Pool pools[] = {
    {U'a', U'z'},     {U'A', U'Z'},     {U'0', U'9'},       {U'-', U'-'},       {U'!', U'/'},
    {0xC0, 0x24F},    {0xDF, 0xDF},     {0x1E9E, 0x1E9E},   {0x300, 0x36F},     {0x370, 0x3FF},
    {0x3C2, 0x3C2},   {0x400, 0x4FF},   {0x531, 0x58F},     {0x591, 0x5C7},     {0x5D0, 0x5EA},
    {0x600, 0x6FF},   {0x660, 0x669},   {0x6F0, 0x6F9},     {0x700, 0x74F},     {0x7C0, 0x7FF},
    {0x915, 0x94D},   {0x94D, 0x94D},   {0xE00, 0xE7F},     {0x10A0, 0x10FF},   {0x200C, 0x200D},
    {0x4E00, 0x4E40}, {0x3002, 0x3002}, {0xFF0E, 0xFF0E},   {0xFF61, 0xFF61},   {0xFF21, 0xFF3A},
    {0xAC00, 0xAC40}, {0x1100, 0x1175}, {0x11A8, 0x11C2},   {0xAD, 0xAD},       {0x2460, 0x24FF},
    {0xF900, 0xFAFF}, {0xFE00, 0xFE0F}, {0x1D400, 0x1D7FF}, {0x1F300, 0x1F6FF}, {0, 0x10FFFF},
};
constexpr int pool_count = static_cast<int>(std::size(pools));

class HostGenerator {
 public:
  explicit HostGenerator(std::uint32_t seed) : rng_(seed) {}

  std::string next() {
    std::string host;
    const int labels = pick(1, 4);
    for (int i = 0; i < labels; ++i) {
      if (i > 0) host.push_back('.');
      host += label();
    }
    if (pick(0, 9) == 0) host.push_back('.');
    return host;
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

  std::u32string unicode_text() {
    std::u32string text;
    const int length = pick(0, 8);
    // Mostly one or two scripts per label, as real names have; sometimes anything.
    const int a = pick(0, pool_count - 1);
    const int b = pick(0, pool_count - 1);
    for (int i = 0; i < length; ++i) {
      const Pool& p = pools[pick(0, 9) < 7 ? (pick(0, 1) ? a : b) : pick(0, pool_count - 1)];
      const auto c =
          static_cast<char32_t>(pick(static_cast<int>(p.first), static_cast<int>(p.last)));
      if (c < 0xD800 || c > 0xDFFF) text.push_back(c);
    }
    return text;
  }

  std::string label() {
    std::string out;
    switch (pick(0, 5)) {
      case 0: {  // an ACE label of what would be a Unicode label
        const std::u32string text = unicode_text();
        out = pick(0, 3) == 0 ? "XN--" : "xn--";
        smsotp::gateway::url::idna::punycode_encode(text, out);
        return out;
      }
      case 1: {  // an ACE prefix before arbitrary letters and digits
        out = "xn--";
        const int length = pick(0, 8);
        for (int i = 0; i < length; ++i) out.push_back("abcxyz0189-"[pick(0, 10)]);
        return out;
      }
      default:
        for (const char32_t c : unicode_text()) smsotp::utf8::append(out, c);
        return out;
    }
  }

  std::mt19937 rng_;
};

std::string escaped(const std::string& s) {
  std::string out;
  for (std::size_t pos = 0; pos < s.size();) {
    const char32_t c = smsotp::utf8::decode_next(s, pos);
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u{%X}", static_cast<unsigned>(c));
      out += buf;
    }
  }
  return out;
}

TEST(IcuDifferential, AgreesOnGeneratedHosts) {
  const smsotp::gateway::url::idna::testing::IcuOracle icu;
  HostGenerator generator(46);
  int disagreements = 0;
  int errors = 0;
  int newer = 0;
  constexpr int cases = 40000;
  for (int i = 0; i < cases; ++i) {
    const std::string host = generator.next();
    const auto ours = smsotp::gateway::url::idna::domain_to_ascii(host);
    const auto theirs = icu.to_ascii(host);
    if (ours != theirs && smsotp::gateway::url::idna::testing::holds_change_since_15_0(host)) {
      ++newer;
      continue;
    }
    if (!theirs) ++errors;
    if (ours != theirs && ++disagreements <= 20) {
      ADD_FAILURE() << escaped(host) << "\n  ours: " << ours.value_or("(error)")
                    << "\n  ICU:  " << theirs.value_or("(error)");
    }
  }
  EXPECT_EQ(disagreements, 0);
  // Hosts that differ as they hold characters whose data changed since ICU's Unicode version are
  // left out, but few of them.
  EXPECT_LT(newer, cases / 20);
  // Both outcomes must be well represented for the comparison to mean something.
  EXPECT_GT(errors, cases / 10);
  EXPECT_LT(errors, cases * 9 / 10);
}

}  // namespace

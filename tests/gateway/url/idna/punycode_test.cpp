#include "gateway/url/idna/punycode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace {

using smsotp::gateway::url::idna::punycode_encode;

std::optional<std::u32string> punycode_decode(std::string_view encoded) {
  // Decoding appends: start from text that must stay in front.
  std::u32string input;
  for (const char c : encoded) input.push_back(static_cast<unsigned char>(c));
  std::u32string out = U"kept";
  if (!smsotp::gateway::url::idna::punycode_decode(input, out)) {
    return std::nullopt;
  }
  EXPECT_EQ(out.substr(0, 4), U"kept");
  return out.substr(4);
}

struct Sample {
  std::u32string text;
  std::string encoded;
};

// RFC 3492's samples and a few boundaries: mixed case in the basic part, a basic part that is
// the whole label, the highest code point.
const Sample samples[] = {
    {U"\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634\u0639\u0631\u0628"
     U"\u064A\u061F",
     "egbpdaj6bu4bxfgehfvwxn"},
    {U"\u4ED6\u4EEC\u4E3A\u4EC0\u4E48\u4E0D\u8BF4\u4E2D\u6587", "ihqwcrb4cv8a8dqg056pqjye"},
    {U"3\u5E74B\u7D44\u91D1\u516B\u5148\u751F", "3B-ww4c5e180e575a65lsy2b"},
    {U"-> $1.00 <-", "-> $1.00 <--"},
    {U"m\u00FCnchen", "mnchen-3ya"},
    {U"\U0001F600", "e28h"},
    {U"\U0010FFFF", "dn32g"},
    {U"\u0080", "a"},
};

TEST(Punycode, EncodesAndDecodesTheSamples) {
  for (const auto& s : samples) {
    std::string out = "xn--";
    ASSERT_TRUE(punycode_encode(s.text, out));
    EXPECT_EQ(out, "xn--" + s.encoded);
    EXPECT_EQ(punycode_decode(s.encoded), s.text) << s.encoded;
  }
}

TEST(Punycode, DecodingIsCaseInsensitiveInTheDigits) {
  EXPECT_EQ(punycode_decode("MNCHEN-3YA"), U"M\u00FCNCHEN");
  EXPECT_EQ(punycode_decode("E28H"), U"\U0001F600");
}

TEST(Punycode, RejectsMalformedInput) {
  const char* const malformed[] = {
      "-a",              // a lone leading delimiter is no basic part: "-" is then a bad digit
      "tda=",            // not a digit
      "zz",              // the number never ends
      "99999999999999",  // the number overflows
      "dn32h",           // above U+10FFFF
      "dn33g",           // above U+10FFFF
      "a\xC3\xA4-tda",   // a non-basic code point in the basic part
      "ab-c_",           // not a digit after the delimiter
  };
  for (const char* input : malformed) EXPECT_EQ(punycode_decode(input), std::nullopt) << input;
}

TEST(Punycode, EmptyAndBasicOnlyInputs) {
  EXPECT_EQ(punycode_decode(""), U"");
  EXPECT_EQ(punycode_decode("ab-"), U"ab");
  std::string out;
  ASSERT_TRUE(punycode_encode(U"ab", out));
  EXPECT_EQ(out, "ab-");
}

}  // namespace

// Encoding and part counts at the boundaries where gateways start billing another part.
#include "tools/sandbox/sms_segments.h"

#include <gtest/gtest.h>

#include <string>

namespace smsotp::sandbox {
namespace {

// Drives count_sms through a table of texts that sit on or just beside a part boundary and
// compares encoding, characters, units and segments with fixed figures. The times helper builds
// the long texts by repeating a piece, so a row's length is visible in its arguments. The rows
// rest on two sets of limits: 160 units alone or 153 per part for GSM-7, and 70 alone or 67 per
// part for UCS-2.
std::string times(std::size_t n, std::string_view piece) {
  std::string out;
  // n counts pieces, not bytes: times(70, cyrillic) gives 140 bytes but 70 characters.
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

TEST(SmsSegments, CountsPartsAsGatewaysBillThem) {
  const std::string cyrillic = "\xd0\xb6";       // U+0436, outside GSM-7
  const std::string emoji = "\xf0\x9f\x98\x80";  // U+1F600, two UTF-16 units
  const struct {
    const char* what;
    std::string text;
    SmsEncoding encoding;
    // Code points, with a byte that is not valid UTF-8 counting as one: "a\xff\xc3" is 3.
    std::size_t characters;
    // Septets under GSM-7, UTF-16 units under UCS-2. The euro sign and "[" cost two septets, so
    // 158 letters and a euro are 159 characters but 160 units.
    std::size_t units;
    // Not always units divided by the part size, since a two-unit character may not straddle
    // parts. With 152 letters, "[" and 152 letters, the bracket would need units 153 and 154, so
    // it moves on: the parts hold 152, 153 and 1, making 3 although 306 units would fit in 2. An
    // empty text still takes one.
    std::size_t segments;
  } cases[] = {
      {"empty", "", SmsEncoding::kGsm7, 0, 0, 1},
      {"GSM-7 one part full", times(160, "a"), SmsEncoding::kGsm7, 160, 160, 1},
      {"GSM-7 one over", times(161, "a"), SmsEncoding::kGsm7, 161, 161, 2},
      {"GSM-7 two parts full", times(306, "a"), SmsEncoding::kGsm7, 306, 306, 2},
      {"GSM-7 three parts", times(307, "a"), SmsEncoding::kGsm7, 307, 307, 3},
      {"GSM-7 three parts full", times(459, "a"), SmsEncoding::kGsm7, 459, 459, 3},
      {"extension character fills one part", times(158, "a") + "\xe2\x82\xac", SmsEncoding::kGsm7,
       159, 160, 1},
      {"extension character tips it over", times(159, "a") + "[", SmsEncoding::kGsm7, 160, 161, 2},
      {"extension character not split across parts", times(152, "a") + "[" + times(152, "a"),
       SmsEncoding::kGsm7, 305, 306, 3},
      {"form feed takes two septets", "a\fb", SmsEncoding::kGsm7, 3, 4, 1},
      {"whole default alphabet beyond ASCII",
       "@\xc2\xa3$\xc2\xa5\xc3\xa8\xc3\xa9\xc3\xb9\xc3\xac\xc3\xb2\xc3\x87\n\xc3\x98\xc3\xb8\r"
       "\xc3\x85\xc3\xa5\xce\x94_\xce\xa6\xce\x93\xce\x9b\xce\xa9\xce\xa0\xce\xa8\xce\xa3\xce\x98"
       "\xce\x9e\xc3\x86\xc3\xa6\xc3\x9f\xc3\x89\xc2\xa4\xc2\xa1\xc3\x84\xc3\x96\xc3\x91\xc3\x9c"
       "\xc2\xa7\xc2\xbf\xc3\xa4\xc3\xb6\xc3\xb1\xc3\xbc\xc3\xa0",
       SmsEncoding::kGsm7, 44, 44, 1},
      {"backtick is not GSM-7", "a`b", SmsEncoding::kUcs2, 3, 3, 1},
      {"UCS-2 one part full", times(70, cyrillic), SmsEncoding::kUcs2, 70, 70, 1},
      {"UCS-2 one over", times(71, cyrillic), SmsEncoding::kUcs2, 71, 71, 2},
      {"UCS-2 two parts full", times(134, cyrillic), SmsEncoding::kUcs2, 134, 134, 2},
      {"UCS-2 three parts", times(135, cyrillic), SmsEncoding::kUcs2, 135, 135, 3},
      {"emoji is two units", "Hi " + emoji, SmsEncoding::kUcs2, 4, 5, 1},
      {"emoji fills one part", times(68, "a") + emoji, SmsEncoding::kUcs2, 69, 70, 1},
      {"emoji not split across parts", times(66, cyrillic) + emoji + times(66, cyrillic),
       SmsEncoding::kUcs2, 133, 134, 3},
      {"bytes that are not UTF-8", "a\xff\xc3", SmsEncoding::kUcs2, 3, 3, 1},
  };
  for (const auto& c : cases) {
    const SmsCount count = count_sms(c.text);
    // Compared by name, so that a mismatch reads as an encoding and not as a bare enum value.
    EXPECT_EQ(encoding_name(count.encoding), encoding_name(c.encoding)) << c.what;
    EXPECT_EQ(count.characters, c.characters) << c.what;
    EXPECT_EQ(count.units, c.units) << c.what;
    EXPECT_EQ(count.segments, c.segments) << c.what;
  }
}

}  // namespace
}  // namespace smsotp::sandbox

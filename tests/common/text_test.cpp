#include <gtest/gtest.h>

#include "common/escaped.h"
#include "common/quoted.h"
#include "common/utf16.h"
#include "common/utf8.h"
#include "common/white_space.h"

namespace smsotp {
namespace {

TEST(Utf8, RejectsMalformedAndAcceptsWellFormed) {
  EXPECT_TRUE(utf8::is_valid("plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"));
  for (const char* bad : {"\xFF", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                          "\xC3", "\x80", "abc\xE2\x82"}) {
    EXPECT_FALSE(utf8::is_valid(bad)) << bad;
  }
}

TEST(Utf16, PairsDecodeAndUnpairedSurrogatesAreKeptOrReplaced) {
  struct Case {
    std::u16string units;
    std::string kept;
    std::string replaced;
  };
  const Case cases[] = {
      {u"Gr\u00FC\u00DFe \u2713",
       "Gr\xC3\xBC\xC3\x9F"
       "e \xE2\x9C\x93",
       "Gr\xC3\xBC\xC3\x9F"
       "e \xE2\x9C\x93"},
      {u"\xD83D\xDE00", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {u"a\xD800", "a\xED\xA0\x80", "a\xEF\xBF\xBD"},
      {u"\xDC00"
       "b",
       "\xED\xB0\x80"
       "b",
       "\xEF\xBF\xBD"
       "b"},
      {u"\xDE00\xD83D", "\xED\xB8\x80\xED\xA0\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {u"", "", ""},
  };
  for (const auto& c : cases) {
    const std::string kept = utf16::to_utf8(c.units, utf16::Unpaired::kKeep);
    EXPECT_EQ(kept, c.kept) << c.kept;
    EXPECT_EQ(utf8::is_valid(kept), kept == c.replaced) << c.kept;
    EXPECT_EQ(utf16::to_utf8(c.units, utf16::Unpaired::kReplace), c.replaced) << c.kept;
    if (kept == c.replaced) {
      EXPECT_EQ(utf16::from_utf8(kept), c.units) << c.kept;
    }
  }
}

TEST(Utf16, EachBadUtf8ByteBecomesOneReplacement) {
  EXPECT_EQ(utf16::from_utf8("a\xFF"
                             "b"),
            u"a\xFFFD"
            "b");
  EXPECT_EQ(utf16::from_utf8("\xE2\x82"), u"\xFFFD\xFFFD");
  EXPECT_EQ(utf16::from_utf8("\xED\xA0\x80!"), u"\xFFFD\xFFFD\xFFFD!");
}

TEST(WhiteSpace, TrimsEveryUnicodeWhiteSpaceAtBothEndsOnly) {
  EXPECT_EQ(trim_white_space("  12345 \r\n"), "12345");
  EXPECT_EQ(trim_white_space("\xC2\x85\xC2\xA0+1 555\xE3\x80\x80\xE2\x80\xAF"), "+1 555");
  EXPECT_EQ(trim_white_space("\xE2\x80\x8B"
                             "1"),
            "\xE2\x80\x8B"
            "1");  // U+200B is not White_Space
  EXPECT_EQ(trim_white_space(" \t\v\f "), "");
  EXPECT_EQ(trim_white_space(""), "");
}

TEST(Quoted, EachFormEscapesItsOwnSet) {
  const std::string_view text = "a\"b\\c\nd\te\x01\x1F\x7F\xC3\xA9";
  EXPECT_EQ(quoted_escaping_controls(text), "\"a\\\"b\\\\c\\nd\\te\\u{1}\\u{1f}\\u{7f}\xC3\xA9\"");
  EXPECT_EQ(quoted_escaping_controls(std::string_view("\0\r", 2)), "\"\\0\\r\"");
  EXPECT_EQ(quoted_escaping_quotes_only(text), "\"a\\\"b\\\\c\nd\te\x01\x1F\x7F\xC3\xA9\"");
}

// Every row read back by eye must give the bytes: one escape form, and a backslash that only
// ever begins one.
TEST(Escaped, ControlsBadBytesAndTheBackslashEscapeAndTheRestStays) {
  const struct {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"plain Gr\xC3\xBC\xC3\x9F"
       "e \xF0\x9F\x98\x80",
       "plain Gr\xC3\xBC\xC3\x9F"
       "e \xF0\x9F\x98\x80"},
      {"a\tb\nc\r\x01\x1F\x7F", "a\\x09b\\x0Ac\\x0D\\x01\\x1F\\x7F"},
      {std::string("nul\0", 4), "nul\\x00"},
      {"\\x41 C:\\dir", "\\\\x41 C:\\\\dir"},
      {"\x1B[31mred", "\\x1B[31mred"},
      // Only the bytes that form no character escape, however the line around them reads.
      {"\xFF\xC3\xBC\xC3", "\\xFF\xC3\xBC\\xC3"},
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"\xC3\xBC\x80", "\xC3\xBC\\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escaped(c.bytes), c.shown) << c.shown;
    EXPECT_EQ(escaped_size(c.bytes), c.shown.size()) << c.shown;
  }
}

}  // namespace
}  // namespace smsotp

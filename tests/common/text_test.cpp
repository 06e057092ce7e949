#include <gtest/gtest.h>

#include "common/quoted.h"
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

}  // namespace
}  // namespace smsotp

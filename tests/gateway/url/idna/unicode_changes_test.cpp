// What the tables' move from Unicode 15.0 to the version of unicode_version.h changes for host
// names: a few code points of each kind of change, drawn from the data (unicode_changes.h), and
// the hosts that showed it.

#include "unicode_changes.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "common/utf8.h"
#include "gateway/url/idna/domain_to_ascii.h"

namespace {

using smsotp::gateway::url::idna::domain_to_ascii;

std::string utf8(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) smsotp::utf8::append(out, c);
  return out;
}

std::optional<std::string> expectation(std::string_view expected) {
  if (expected.empty()) return std::nullopt;
  return std::string(expected);
}

TEST(UnicodeChanges, EachKindOfChangeTakesEffect) {
  std::set<std::string_view> kinds;
  for (const auto& change : smsotp::gateway::url::idna::testing::kUnicodeChanges) {
    kinds.insert(change.kind);
    EXPECT_EQ(domain_to_ascii(utf8(change.input)), expectation(change.expected))
        << change.kind << " U+" << std::hex << static_cast<unsigned>(change.code_point) << ": "
        << change.before << " -> " << change.after;
  }
  EXPECT_EQ(kinds.size(), 5u);
}

TEST(UnicodeChanges, HostsThatShowedThem) {
  struct Case {
    std::u32string_view host;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {U"\U0001FA89.example", "xn--k09h.example"},  // an emoji of 16.0
      {U"\U00010D50.example", "xn--dh0d.example"},  // Garay capital, 16.0, mapped
      {U"\U000010A0.example", "xn--rkj.example"},   // Georgian capital, mapped in 16.0
      {U"a\U00003164b.example", "ab.example"},      // Hangul filler, ignored in 16.0
      {U"\U00001E9E.de", "xn--zca.de"},             // ẞ maps to ß, not "ss"
      {U"\U000005D0\U0001171E", std::nullopt},      // Bidi class L since 16.0
      {U"\U000005D0\U0001171D", "xn--4db4401l"},    // still a non-spacing mark
  };
  for (const auto& c : cases) {
    EXPECT_EQ(domain_to_ascii(utf8(c.host)), c.expected) << utf8(c.host);
  }
}

}  // namespace

#include "gateway/url/idna/domain_to_ascii.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace {

using smsotp::gateway::url::idna::domain_to_ascii;

struct Case {
  std::string_view input;
  std::optional<std::string> expected;
};

void check(std::initializer_list<Case> cases) {
  for (const auto& c : cases) EXPECT_EQ(domain_to_ascii(c.input), c.expected) << c.input;
}

constexpr std::nullopt_t error = std::nullopt;

TEST(DomainToAscii, AsciiDomainsAreLowerCasedWithoutFurtherChecks) {
  check({
      {"EXAMPLE.Com", "example.com"},
      {"", ""},
      {".", "."},
      {"a..b.", "a..b."},            // empty labels: no DNS length check
      {"aa--.-x.x-", "aa--.-x.x-"},  // no hyphen checks
      {"a_b$c", "a_b$c"},            // no STD3 rules
      {"0a.9z", "0a.9z"},            // no Bidi domain without a right-to-left label
      {"axn--a.xn", "axn--a.xn"},    // the ACE prefix counts only at a label's start
  });
}

TEST(DomainToAscii, AceLabelsAreDecodedAndChecked) {
  check({
      {"xn--zca", "xn--zca"},
      {"XN--ZCA.COM", "xn--zca.com"},
      {"Xn--Tda.xn--zca", "xn--tda.xn--zca"},
      {"xn--ab---3ra.pt", "xn--ab---3ra.pt"},  // hyphens in 3rd and 4th place are fine
      {"xn--xn--a--gua.pt", error},            // decodes to another ACE label, "xn--a-ä"
      {"\xC3\xA9.xn--xn---epa", error},
      {"a\xE3\x80\x82xn--xn---3ra", error},
      {"XN--xn---3ra", error},
      {"xn--", error},              // decodes to nothing
      {"xn--abc-", error},          // decodes to ASCII only
      {"a.xn--ls8h=", error},       // not Punycode
      {"xn---tda", error},          // a leading delimiter is a bad digit
      {"xn--a", error},             // decodes to a disallowed U+0080
      {"xn--u-ccb", error},         // decodes to text that is not NFC
      {"xn--te\xC5\xA1la", error},  // non-ASCII after the prefix
      {"xn--ab-j1t", error},        // decodes to a joiner out of context
  });
}

TEST(DomainToAscii, UnicodeIsMappedNormalizedAndEncoded) {
  check({
      {"Fa\xC3\x9F.de", "xn--fa-hia.de"},  // ß is a deviation and stays
      {"\xEF\xBC\xA5\xEF\xBC\xB8\xE3\x80\x82"
       "com",
       "ex.com"},  // full width letters, U+3002
      {"a\xC2\xAD"
       "b",
       "ab"},                       // soft hyphen is ignored
      {"u\xCC\x88", "xn--tda"},     // u + U+0308 composes to ü
      {"\xE2\x89\xA0", "xn--1ch"},  // ≠ is valid without the STD3 rules
      {"\xC2\xA0", " "},            // no-break space maps to a space
      {"-x.\xC3\x9F", "-x.xn--zca"},
      {"\xE1\xB4\xB1.example", "e.example"},  // U+1D31 ᴱ, after U+1D30 ᴰ mapped alike
      {"\xE1\xB4\xAE\xE1\xB4\xAF\xE1\xB4\xB0\xE1\xB4\xB1",
       "xn--bde-i8x"},  // ᴮᴯᴰᴱ: ᴯ alone is valid
  });
}

TEST(DomainToAscii, InvalidLabelsFail) {
  check({
      {"\xCC\x88"
       "a",
       error},  // leading combining mark
      {"a\xE2\x92\x88"
       "com",
       error},  // ⒈ is disallowed
      {"a\xE2\x80\x8C"
       "b",
       error},  // ZWNJ without virama or joining context
      {"a\xE0\xA5\x8D\xE2\x80\x8C"
       "b",
       "xn--ab-fsf604u"},      // ZWNJ after a virama
      {"0a.\xD7\x90", error},  // Bidi domain: "0a" starts with a digit
      {"\xD7\x90.com", "xn--4db.com"},
      {"\xD7\x90..com", "xn--4db..com"},  // empty labels pass the Bidi rule's reach
  });
}

TEST(DomainToAscii, MalformedUtf8Fails) {
  check({
      {"\xFF", error},
      {"a\xC3", error},
      {"\xED\xA0\x80.com", error},  // a surrogate
      {"\xC0\xAE", error},          // an overlong full stop
  });
}

}  // namespace

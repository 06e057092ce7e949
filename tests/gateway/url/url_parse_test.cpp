/*
 * Feeds hand-picked strings to parse and checks the resulting Url piece by piece, or the fault
 * when parsing has to fail. Most tests are tables walked by one loop, with must_parse unwrapping
 * the results that should succeed. They cover normalization of a whole URL, the cause behind each
 * failure, host forms, relative references, percent-encoding by component and the parts that go
 * into a request. percent_decode is tested directly, without a URL around it.
 */
#include <gtest/gtest.h>

#include <string>

#include "gateway/url/percent_encoding.h"
#include "gateway/url/url_parser.h"

namespace smsotp::gateway::url {
namespace {

// A failed parse is recorded with its fault number and an empty Url is returned, so the caller's
// table goes on to its next row. That row then usually shows a second failure from comparing the
// empty Url.
Url must_parse(std::string_view input, const Url* base = nullptr) {
  auto parsed = parse(input, base);
  EXPECT_TRUE(parsed) << input << ": fault " << (parsed ? -1 : static_cast<int>(parsed.error()));
  return parsed ? std::move(*parsed) : Url{};
}

TEST(UrlParse, RequestUrlLosesDefaultPortAndDotSegmentsAndKeepsUserInformation) {
  const Url url = must_parse("https://user:pw@Example.COM:443/a/../b c");
  EXPECT_EQ(url.href(), "https://user:pw@example.com/b%20c");
  EXPECT_EQ(url.scheme, "https");
  EXPECT_EQ(url.username, "user");
  EXPECT_EQ(url.password, "pw");
  EXPECT_EQ(url.host, (Host{HostKind::kDomain, "example.com"}));
  // The 443 of the input is the default of https, so it is not stored; port_or_default() supplies
  // it again from the scheme.
  EXPECT_EQ(url.port, std::nullopt);
  EXPECT_EQ(url.port_or_default(), 443);
  EXPECT_EQ(url.path, "/b%20c");
  EXPECT_EQ(url.request_target(), "/b%20c");
  EXPECT_FALSE(url.cannot_be_a_base);
}

// A null base means the input is parsed on its own. A base that is given must itself parse, since
// it goes through must_parse.
struct FaultCase {
  const char* input;
  const char* base;
  UrlFault fault;
};

TEST(UrlParse, EachFailureCarriesTheFaultOfItsCause) {
  // Many rows sit just past a limit: port 65536, 0x100000000 (2^32) as an IPv4 number, 256 in a
  // part that is not the last. "1http:" cannot be a scheme as it starts with a digit, so the whole
  // input counts as relative. "a.1..2" ends in a number and is therefore judged as IPv4, where "a"
  // is no number. %C2%AD is a soft hyphen, which the mapping removes, leaving no host. The literal
  // after \x7F is split because the "b" would otherwise be read as part of the hex escape.
  const FaultCase cases[] = {
      {"", nullptr, UrlFault::kRelativeUrlWithoutBase},
      {" \t\x01 ", nullptr, UrlFault::kRelativeUrlWithoutBase},
      {"example.com/api", nullptr, UrlFault::kRelativeUrlWithoutBase},
      {"/api/send", nullptr, UrlFault::kRelativeUrlWithoutBase},
      {"1http://example.com", nullptr, UrlFault::kRelativeUrlWithoutBase},
      {"next", "mailto:someone@example.com", UrlFault::kRelativeUrlWithCannotBeABaseBase},
      {"?q", "data:text/plain,x", UrlFault::kRelativeUrlWithCannotBeABaseBase},
      {"http://", nullptr, UrlFault::kEmptyHost},
      {"https:", nullptr, UrlFault::kEmptyHost},
      {"https://?q=1", nullptr, UrlFault::kEmptyHost},
      {"https://user:pw@/api", nullptr, UrlFault::kEmptyHost},
      {"https://:443/api", nullptr, UrlFault::kEmptyHost},
      {"sc://:1/", nullptr, UrlFault::kEmptyHost},
      {"https://exa mple.com/", nullptr, UrlFault::kInvalidInternationalDomainName},
      {"https://exa%20mple.com/", nullptr, UrlFault::kInvalidInternationalDomainName},
      {"https://a%25b/", nullptr, UrlFault::kInvalidInternationalDomainName},
      {"https://a%00b/", nullptr, UrlFault::kInvalidInternationalDomainName},
      {"https://a\x7F"
       "b/",
       nullptr, UrlFault::kInvalidInternationalDomainName},
      {"https://a<b/", nullptr, UrlFault::kInvalidInternationalDomainName},
      {"https://a%ffb/", nullptr, UrlFault::kInvalidInternationalDomainName},
      {"https://\xFF/", nullptr, UrlFault::kInvalidInternationalDomainName},
      {"https://%C2%AD/", nullptr, UrlFault::kInvalidInternationalDomainName},
      {"https://xn--a\xC3\xA9.example/", nullptr, UrlFault::kInvalidInternationalDomainName},
      {"https://example.com:65536/", nullptr, UrlFault::kInvalidPort},
      {"https://example.com:99999999999999999999/", nullptr, UrlFault::kInvalidPort},
      {"https://example.com:44a/", nullptr, UrlFault::kInvalidPort},
      {"https://example.com:-1/", nullptr, UrlFault::kInvalidPort},
      {"sc://h:x/", nullptr, UrlFault::kInvalidPort},
      {"https://1.2.3.256/", nullptr, UrlFault::kInvalidIpv4Address},
      {"https://1.2.3.4.5/", nullptr, UrlFault::kInvalidIpv4Address},
      {"https://0x100000000/", nullptr, UrlFault::kInvalidIpv4Address},
      {"https://256.1.1/", nullptr, UrlFault::kInvalidIpv4Address},
      {"https://09/", nullptr, UrlFault::kInvalidIpv4Address},
      {"https://a.1..2/", nullptr, UrlFault::kInvalidIpv4Address},
      {"https://[::1/", nullptr, UrlFault::kInvalidIpv6Address},
      {"https://[::1]x/", nullptr, UrlFault::kInvalidIpv6Address},
      {"https://[1:2:3:4:5:6:7:8:9]/", nullptr, UrlFault::kInvalidIpv6Address},
      {"https://[1::2::3]/", nullptr, UrlFault::kInvalidIpv6Address},
      {"https://[::1.2.3]/", nullptr, UrlFault::kInvalidIpv6Address},
      {"https://[::1.2.3.04]/", nullptr, UrlFault::kInvalidIpv6Address},
      {"https://[g::]/", nullptr, UrlFault::kInvalidIpv6Address},
      {"sc://[x]/", nullptr, UrlFault::kInvalidIpv6Address},
      {"sc://a b/", nullptr, UrlFault::kInvalidDomainCharacter},
      {"sc://a^b/", nullptr, UrlFault::kInvalidDomainCharacter},
      {"sc://a|b/", nullptr, UrlFault::kInvalidDomainCharacter},
      {"sc://a<b/", nullptr, UrlFault::kInvalidDomainCharacter},
  };
  for (const FaultCase& c : cases) {
    // Declared outside the if so that the base still exists when parse receives the pointer to it.
    std::optional<Url> base;
    if (c.base) base = must_parse(c.base);
    const auto parsed = parse(c.input, base ? &*base : nullptr);
    // Has to stop the test: error() may be read only when there is no value. The href in the
    // message is evaluated only if parsing did succeed.
    ASSERT_FALSE(parsed) << c.input << " gave " << parsed->href();
    EXPECT_EQ(parsed.error(), c.fault) << c.input;
  }
}

TEST(UrlParse, HostKindsAndTheirSerialisedForms) {
  const struct {
    const char* input;
    HostKind kind;
    const char* text;
    const char* href;
  } cases[] = {
      {"https://API.Example.com./x", HostKind::kDomain, "api.example.com.",
       "https://api.example.com./x"},
      {"https://%41pi.example", HostKind::kDomain, "api.example", "https://api.example/"},
      {"https://B\xC3\xBC"
       "cher.Example/",
       HostKind::kDomain, "xn--bcher-kva.example", "https://xn--bcher-kva.example/"},
      // ToASCII rejects these labels; an all-ASCII domain is then only lower-cased.
      {"https://XN--A.Example/", HostKind::kDomain, "xn--a.example", "https://xn--a.example/"},
      {"https://xn--/", HostKind::kDomain, "xn--", "https://xn--/"},
      {"http://0x7f.1/", HostKind::kIpv4, "127.0.0.1", "http://127.0.0.1/"},
      {"http://017700000001/", HostKind::kIpv4, "127.0.0.1", "http://127.0.0.1/"},
      {"http://4294967295/", HostKind::kIpv4, "255.255.255.255", "http://255.255.255.255/"},
      {"http://1.2.3.4./", HostKind::kIpv4, "1.2.3.4", "http://1.2.3.4/"},
      {"http://[0:0:0:0:0:0:0:1]/", HostKind::kIpv6, "::1", "http://[::1]/"},
      {"http://[1:0:0:2:0:0:0:3]/", HostKind::kIpv6, "1:0:0:2::3", "http://[1:0:0:2::3]/"},
      {"http://[1:0:2:3:4:5:6:7]/", HostKind::kIpv6, "1:0:2:3:4:5:6:7",
       "http://[1:0:2:3:4:5:6:7]/"},
      {"http://[::ffff:192.168.0.1]/", HostKind::kIpv6, "::ffff:c0a8:1", "http://[::ffff:c0a8:1]/"},
      {"http://[ABCD::]/", HostKind::kIpv6, "abcd::", "http://[abcd::]/"},
      {"sc://Ex%41mple\xC3\xA9/", HostKind::kOpaque, "Ex%41mple%C3%A9", "sc://Ex%41mple%C3%A9/"},
      {"sc:///p", HostKind::kEmpty, "", "sc:///p"},
      {"file://localhost/etc", HostKind::kEmpty, "", "file:///etc"},
  };
  for (const auto& c : cases) {
    const Url url = must_parse(c.input);
    ASSERT_TRUE(url.host) << c.input;
    EXPECT_EQ(url.host->kind, c.kind) << c.input;
    EXPECT_EQ(url.host->text, c.text) << c.input;
    EXPECT_EQ(url.href(), c.href) << c.input;
  }
}

// Redirect locations are resolved against the URL that answered.
TEST(UrlParse, ResolvesLocationsAgainstTheCurrentUrl) {
  const Url base = must_parse("https://gw.example:8443/api/v1/send?x=1#frag");
  // An empty location keeps path and query but drops the base's fragment. A relative path replaces
  // what follows the last slash, so "retry" takes the place of "send". Surplus ".." steps stop at
  // the root, and %2e%2E counts as "..". A backslash acts as a slash in https. "https:relative"
  // has the base's scheme and no slashes, so it is resolved like a relative path.
  const struct {
    const char* location;
    const char* href;
  } cases[] = {
      {"", "https://gw.example:8443/api/v1/send?x=1"},
      {"#f", "https://gw.example:8443/api/v1/send?x=1#f"},
      {"?y=2", "https://gw.example:8443/api/v1/send?y=2"},
      {"retry", "https://gw.example:8443/api/v1/retry"},
      {"./retry?z", "https://gw.example:8443/api/v1/retry?z"},
      {"../../../../up", "https://gw.example:8443/up"},
      {"%2e%2E/v2/send", "https://gw.example:8443/api/v2/send"},
      {"/root", "https://gw.example:8443/root"},
      {"\\root", "https://gw.example:8443/root"},
      {"//other.example/x", "https://other.example/x"},
      {"https:relative", "https://gw.example:8443/api/v1/relative"},
      {"http://plain.example/", "http://plain.example/"},
      {"  \n/trimmed\t ", "https://gw.example:8443/trimmed"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(must_parse(c.location, &base).href(), c.href) << c.location;
  }
}

TEST(UrlParse, PathsQueriesAndFragmentsArePercentEncodedByTheirOwnSets) {
  // The apostrophe is encoded in the query of https but not in that of sc, and never in a
  // fragment. The last "@" ends the user information, so the earlier one in "p@ss:w" becomes %40.
  // The "/." in "sc:/.//p" keeps a path that starts with two slashes from being read back as a
  // host. A drive letter survives "..", and "C|" turns into "C:". Port 443 is the default of wss
  // but not of ws, and sc has no default to drop.
  const struct {
    const char* input;
    const char* href;
  } cases[] = {
      {"https://h/a b\"<>`{}^|?a b\"<>'`#a b\"<>`",
       "https://h/a%20b%22%3C%3E%60%7B%7D%5E|?a%20b%22%3C%3E%27`#a%20b%22%3C%3E%60"},
      {"sc://h/p?'", "sc://h/p?'"},
      {"https://h/\xC3\xA9?\xC3\xA9#\xC3\xA9", "https://h/%C3%A9?%C3%A9#%C3%A9"},
      {"https://us er:p@ss:w@h/", "https://us%20er:p%40ss%3Aw@h/"},
      {"https://a@b@h/", "https://a%40b@h/"},
      {"https://:@h/", "https://h/"},
      {"mailto:x y ?q", "mailto:x y%20?q"},
      {"sc:/.//p", "sc:/.//p"},
      {"sc:/a/..//p", "sc:/.//p"},
      {"file:///C|/a/../..", "file:///C:/"},
      {"file:c:\\dir\\f", "file:///c:/dir/f"},
      {"HTTP://H:80/", "http://h/"},
      {"wss://h:443/", "wss://h/"},
      {"ws://h:443/", "ws://h:443/"},
      {"http://h:0080/", "http://h/"},
      {"sc://h:80/", "sc://h:80/"},
  };
  for (const auto& c : cases) EXPECT_EQ(must_parse(c.input).href(), c.href) << c.input;
}

TEST(UrlParse, PercentDecodeLeavesIncompleteEscapes) {
  const struct {
    const char* in;
    // A std::string, not a char pointer, because the %00 row expects one NUL byte, at which a C
    // string would end.
    std::string out;
  } cases[] = {
      {"%41%42c", "ABc"},
      {"%e2%82%ac", "\xE2\x82\xAC"},
      {"%", "%"},
      {"%4", "%4"},
      {"%4g%41", "%4gA"},
      {"100%", "100%"},
      {"%00", std::string(1, '\0')},
      {"a+b", "a+b"},
      {"", ""},
  };
  // A "%" without two hex digits after it is copied as it is and decoding goes on behind it:
  // "%4g%41" gives "%4gA". A plus sign is not turned into a space.
  for (const auto& c : cases) EXPECT_EQ(percent_decode(c.in), c.out) << c.in;
}

TEST(UrlParse, RequestTargetAndHostForTheWire) {
  const struct {
    const char* input;
    const char* target;
    const char* host;
  } cases[] = {
      {"http://h", "/", "h"},
      {"http://h?q", "/?q", "h"},
      {"http://[::1]:8080/a?b#c", "/a?b", "[::1]"},
      {"http://h/a?", "/a?", "h"},
  };
  for (const auto& c : cases) {
    const Url url = must_parse(c.input);
    EXPECT_EQ(url.request_target(), c.target) << c.input;
    EXPECT_EQ(url.host_serialized(), c.host) << c.input;
  }
  // With true, href() leaves out the fragment and keeps the query.
  EXPECT_EQ(must_parse("http://h/p?q#f").href(true), "http://h/p?q");
}

}  // namespace
}  // namespace smsotp::gateway::url

#include <gtest/gtest.h>

#include <map>

#include "gateway/proxy/choose_route.h"
#include "proxy_fixtures.h"

namespace smsotp::gateway::proxy {
namespace {

struct BypassCase {
  std::string_view no_proxy;
  std::string_view host;  // as a URL holds it: lower case, IPv6 without brackets
  bool bypassed;
};

TEST(NoProxy, BypassesTheseHosts) {
  const BypassCase cases[] = {
      {"*", "example.com", true},
      {"*", "127.0.0.1", true},
      {"*", "::1", true},
      {"other.org,*", "example.com", true},
      {"example.com", "example.com", true},
      {"example.com", "www.example.com", true},
      {"example.com", "a.b.example.com", true},
      {"example.com", "notexample.com", false},
      {"example.com", "example.com.evil.net", false},
      {".example.com", "example.com", true},
      {".example.com", "www.example.com", true},
      {".example.com", "wwwexample.com", false},
      {"Example.com", "example.com", false},
      {"EXAMPLE.COM", "www.example.com", false},
      {" example.com ,\tother.org ", "other.org", true},
      {" example.com ,\tother.org ", "example.com", true},
      {",", "example.com", false},
      {"localhost", "localhost", true},
      {"127.0.0.1", "localhost", false},
      {"192.168.1.1", "192.168.1.1", true},
      {"192.168.1.1", "192.168.1.2", false},
      {"10.0.0.0/8", "10.1.2.3", true},
      {"10.0.0.0/8", "11.0.0.1", false},
      {"10.1.2.3/8", "10.200.0.1", true},    // host bits in the entry do not count
      {"10.0.0.0/8", "ten.example", false},  // a name is not resolved for the test
      {"10.0.0.0/8", "::ffff:a00:1", false},
      {"0.0.0.0/0", "203.0.113.9", true},
      {"192.168.1.128/25", "192.168.1.127", false},
      {"192.168.1.128/25", "192.168.1.200", true},
      {"::1", "::1", true},
      {"[::1]", "::1", false},
      {"fd00::/8", "fd12::1", true},
      {"fd00::/8", "fe80::1", false},
      {"2001:db8::/127", "2001:db8::1", true},
      {"2001:db8::/127", "2001:db8::2", false},
      // Not an address or a network, so only ever a domain that no IP host matches.
      {"10.0.0.0/33", "10.0.0.1", false},
      {"127.0.0.01", "127.0.0.1", false},
      {"fe80::1%1", "fe80::1", false},
  };
  for (const auto& c : cases) {
    const auto list = parse_no_proxy(c.no_proxy);
    ASSERT_TRUE(list) << c.no_proxy;
    EXPECT_EQ(list->bypasses(c.host), c.bypassed) << '"' << c.no_proxy << "\" " << c.host;
  }
}

// Entries are compared as written; the trace points out the one a user took for a match.
TEST(NoProxy, CaseMismatchNamesTheEntryOnlyWhenNothingMatches) {
  const struct {
    std::string_view no_proxy;
    std::string_view host;
    std::optional<std::string> entry;
  } cases[] = {
      {"LOCALHOST", "localhost", "LOCALHOST"},
      {"a.test, .Example.COM", "gw.example.com", ".Example.COM"},
      {"Example.com", "notexample.com", std::nullopt},  // no "." boundary, in any case
      {"LOCALHOST, localhost", "localhost", std::nullopt},
      {"LOCALHOST", "other", std::nullopt},
      {"FE80::1", "fe80::1", std::nullopt},  // an address entry, which matches whatever its case
  };
  for (const auto& c : cases) {
    const auto list = parse_no_proxy(c.no_proxy);
    ASSERT_TRUE(list) << c.no_proxy;
    EXPECT_EQ(list->case_mismatch(c.host), c.entry) << c.no_proxy << ' ' << c.host;
  }
}

TEST(NoProxy, SortsPiecesIntoNetworksAddressesAndDomains) {
  const auto list = parse_no_proxy("10.0.0.0/8, 1.2.3.4 ,example.com,, ::1 ,.Local ");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->entries, (std::vector<std::string>{"10.0.0.0/8", "1.2.3.4", "example.com", "",
                                                     "::1", ".Local"}));
  EXPECT_EQ(list->networks.size(), 1u);
  EXPECT_EQ(list->addresses.size(), 2u);
  EXPECT_EQ(list->domains, (std::vector<std::string>{"example.com", "", ".Local"}));
  EXPECT_EQ(parse_no_proxy(""), std::nullopt);
}

TEST(NoProxy, ReadsNoProxyElseLowerCase) {
  using Environment = std::map<std::string, std::string>;
  const std::pair<Environment, std::optional<std::string>> cases[] = {
      {{}, std::nullopt},
      {{{"NO_PROXY", "upper"}, {"no_proxy", "lower"}}, "upper"},
      {{{"no_proxy", "lower"}}, "lower"},
      {{{"NO_PROXY", "up\xFF"}, {"no_proxy", "lower"}}, "lower"},
      {{{"NO_PROXY", ""}, {"no_proxy", "lower"}}, std::nullopt},
      {{{"NO_PROXY", "up\xFF"}}, std::nullopt},
  };
  for (const auto& [environment, first_domain] : cases) {
    const auto list = no_proxy_from([&](const char* name) -> std::optional<std::string> {
      const auto it = environment.find(name);
      return it == environment.end() ? std::nullopt : std::optional(it->second);
    });
    ASSERT_EQ(list.has_value(), first_domain.has_value()) << first_domain.value_or("none");
    if (list) {
      EXPECT_EQ(list->domains, std::vector<std::string>{*first_domain});
    }
  }
}

url::Url target(std::string scheme, url::HostKind kind, std::string host) {
  url::Url u;
  u.scheme = std::move(scheme);
  u.host = url::Host{kind, std::move(host)};
  return u;
}

TEST(ChooseRoute, TakesTheSchemesProxyUnlessBypassed) {
  const ProxyAddress plain = http_proxy("plain", 3128), tls = http_proxy("tls", 3129);
  const ProxySettings both{{{"http", plain}, {"https", tls}}};
  const ProxySettings https_only{{{"https", tls}}};
  struct Case {
    url::Url target;
    const ProxySettings* proxies;
    std::string_view no_proxy;
    Route expected;
  };
  const Case cases[] = {
      {target("https", url::HostKind::kDomain, "gw.example"), &both, "", tls},
      {target("http", url::HostKind::kDomain, "gw.example"), &both, "", plain},
      {target("http", url::HostKind::kDomain, "gw.example"), &https_only, "", std::nullopt},
      {target("https", url::HostKind::kDomain, "gw.example"), &both, "other.example", tls},
      {target("https", url::HostKind::kDomain, "gw.example"), &both, "*", std::nullopt},
      {target("https", url::HostKind::kDomain, "api.gw.example"), &both, "gw.example",
       std::nullopt},
      {target("https", url::HostKind::kIpv6, "::1"), &both, "::1", std::nullopt},
      {target("https", url::HostKind::kIpv4, "127.0.0.1"), &both, "127.0.0.0/8", std::nullopt},
      {target("https", url::HostKind::kIpv4, "127.0.0.1"), &both, "localhost", tls},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choose_route(c.target, *c.proxies, parse_no_proxy(c.no_proxy)), c.expected)
        << c.target.scheme << "://" << c.target.host->text << " NO_PROXY=" << c.no_proxy;
  }
}

}  // namespace
}  // namespace smsotp::gateway::proxy

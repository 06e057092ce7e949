#include "gateway/proxy/proxy_override.h"

#include <gtest/gtest.h>

#include <map>

#include "gateway/proxy/choose_route.h"
#include "gateway/proxy/system_proxies.h"
#include "proxy_fixtures.h"

namespace smsotp::gateway::proxy {
namespace {

url::Host domain(std::string text) {
  return {url::HostKind::kDomain, std::move(text)};
}

TEST(ProxyOverride, WildcardsCaseAndLocalNames) {
  struct Case {
    std::string_view list;
    url::Host host;
    bool bypassed;
  };
  const Case cases[] = {
      {"gw.example", domain("gw.example"), true},
      {"GW.Example", domain("gw.example"), true},
      {"gw.example", domain("api.gw.example"), false},  // an entry covers the whole name
      {"*.gw.example", domain("api.gw.example"), true},
      {"*.gw.example", domain("gw.example"), false},
      {"*gw.example", domain("gw.example"), true},
      {"gw.*", domain("gw.example"), true},
      {"g*w*e", domain("gw.example"), true},
      {"g*w*x", domain("gw.example"), false},
      {"*", domain("gw.example"), true},
      {"**", domain("gw.example"), true},
      {"10.*", {url::HostKind::kIpv4, "10.1.2.3"}, true},
      {"10.*", {url::HostKind::kIpv4, "110.1.2.3"}, false},
      {"other.example; gw.example ;", domain("gw.example"), true},
      {"other.example;;*.test", domain("gw.example"), false},
      {"", domain("gw.example"), false},
      {";", domain("gw.example"), false},
      {"<local>", domain("gateway"), true},
      {"<LOCAL>", domain("gateway"), true},
      {"<local>", domain("gw.example"), false},
      {"<local>", {url::HostKind::kIpv6, "::1"}, false},  // an address, not a name
      {"a.example;<local>", domain("localhost"), true},
      {"<local>x", domain("gateway"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProxyOverride(c.list).bypasses(c.host), c.bypassed)
        << "\"" << c.list << "\" against " << c.host.text;
  }
}

// Backtracking over many stars must not blow up on a long near-miss.
TEST(ProxyOverride, ManyWildcardsStayCheap) {
  const std::string host(4000, 'a');
  EXPECT_FALSE(ProxyOverride(std::string(200, '*') + "b").bypasses(domain(host)));
  EXPECT_TRUE(ProxyOverride("*a*a*a*a*a*a*a*a*a*a").bypasses(domain(host)));
}

// The registry's list goes with the registry's proxy only; NO_PROXY applies to both.
TEST(ProxyOverride, AppliesOnlyToTheRegistrysProxy) {
  const ProxyAddress r = http_proxy("r", 8), e = http_proxy("e", 5);
  const std::map<std::string, std::string> with_variable = {{"HTTPS_PROXY", "e:5"}};
  const std::map<std::string, std::string> without = {};
  const auto lookup = [](const std::map<std::string, std::string>& env) {
    return [&env](const char* name) -> std::optional<std::string> {
      const auto it = env.find(name);
      return it == env.end() ? std::nullopt : std::optional(it->second);
    };
  };
  url::Url gateway;
  gateway.scheme = "https";
  gateway.host = domain("gw.example");

  const ProxySettings from_registry =
      compute_system_proxies(lookup(without), "r:8", "*.test;GW.example");
  EXPECT_EQ(choose_route(gateway, from_registry, std::nullopt), std::nullopt);
  gateway.host = domain("other.example");
  EXPECT_EQ(choose_route(gateway, from_registry, std::nullopt), r);
  EXPECT_EQ(choose_route(gateway, from_registry, parse_no_proxy("other.example")), std::nullopt);

  const ProxySettings from_variable =
      compute_system_proxies(lookup(with_variable), "r:8", "*.test;*.example");
  EXPECT_EQ(choose_route(gateway, from_variable, std::nullopt), e);
  EXPECT_EQ(from_variable.registry_bypass, ProxyOverride());
}

}  // namespace
}  // namespace smsotp::gateway::proxy

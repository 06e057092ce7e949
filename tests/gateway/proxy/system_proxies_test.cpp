#include "gateway/proxy/system_proxies.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

#include "gateway/proxy/process_settings.h"
#include "proxy_fixtures.h"

namespace smsotp::gateway::proxy {
namespace {

using Environment = std::map<std::string, std::string>;

EnvironmentLookup lookup_in(const Environment& environment) {
  return [&environment](const char* name) -> std::optional<std::string> {
    const auto it = environment.find(name);
    if (it == environment.end()) return std::nullopt;
    return it->second;
  };
}

struct PrecedenceCase {
  const char* what;
  Environment environment;
  std::optional<std::string> registry;
  SystemProxies expected;
};

TEST(SystemProxies, FollowTheVariablesInOrderThenTheRegistry) {
  const ProxyAddress a = http_proxy("a", 1), b = http_proxy("b", 2), c = http_proxy("c", 3),
                     d = http_proxy("d", 4), e = http_proxy("e", 5), f = http_proxy("f", 6),
                     r = http_proxy("r", 8);
  const PrecedenceCase cases[] = {
      {"nothing set", {}, std::nullopt, {}},
      {"upper case http", {{"HTTP_PROXY", "a:1"}}, std::nullopt, {{"http", a}}},
      {"lower case http", {{"http_proxy", "b:2"}}, std::nullopt, {{"http", b}}},
      {"upper case wins",
       {{"HTTP_PROXY", "a:1"}, {"http_proxy", "b:2"}},
       std::nullopt,
       {{"http", a}}},
      {"socks upper falls to lower",
       {{"HTTP_PROXY", "socks5://a:1"}, {"http_proxy", "b:2"}},
       std::nullopt,
       {{"http", b}}},
      {"blank upper falls to lower",
       {{"HTTP_PROXY", " \t "}, {"http_proxy", "b:2"}},
       std::nullopt,
       {{"http", b}}},
      {"non-UTF-8 upper counts as unset",
       {{"HTTP_PROXY", "a:1\xFF"}, {"http_proxy", "b:2"}},
       std::nullopt,
       {{"http", b}}},
      {"REQUEST_METHOD drops http only",
       {{"REQUEST_METHOD", ""},
        {"HTTP_PROXY", "a:1"},
        {"http_proxy", "b:2"},
        {"HTTPS_PROXY", "c:3"}},
       std::nullopt,
       {{"https", c}}},
      {"https upper wins",
       {{"HTTPS_PROXY", "c:3"}, {"https_proxy", "d:4"}},
       std::nullopt,
       {{"https", c}}},
      {"https lower", {{"https_proxy", "d:4"}}, std::nullopt, {{"https", d}}},
      {"http and https side by side",
       {{"HTTP_PROXY", "a:1"}, {"HTTPS_PROXY", "c:3"}},
       std::nullopt,
       {{"http", a}, {"https", c}}},
      {"ALL_PROXY replaces both",
       {{"HTTP_PROXY", "a:1"}, {"HTTPS_PROXY", "c:3"}, {"ALL_PROXY", "e:5"}, {"all_proxy", "f:6"}},
       std::nullopt,
       {{"http", e}, {"https", e}}},
      {"invalid ALL_PROXY falls to all_proxy",
       {{"HTTPS_PROXY", "c:3"}, {"ALL_PROXY", "socks5://e:5"}, {"all_proxy", "f:6"}},
       std::nullopt,
       {{"http", f}, {"https", f}}},
      {"ALL_PROXY under REQUEST_METHOD still sets http",
       {{"REQUEST_METHOD", "GET"}, {"ALL_PROXY", "e:5"}},
       std::nullopt,
       {{"http", e}, {"https", e}}},
      {"registry when no variable", {}, "r:8", {{"http", r}, {"https", r}}},
      {"registry when every variable is unusable",
       {{"HTTP_PROXY", "socks5://a:1"}, {"https_proxy", "  "}, {"ALL_PROXY", "\xFF"}},
       "r:8",
       {{"http", r}, {"https", r}}},
      {"registry when REQUEST_METHOD drops the only variable",
       {{"REQUEST_METHOD", "POST"}, {"HTTP_PROXY", "a:1"}},
       "r:8",
       {{"http", r}, {"https", r}}},
      {"any variable hides the registry, other scheme included",
       {{"HTTP_PROXY", "a:1"}},
       "https=r:8",
       {{"http", a}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compute_system_proxies(lookup_in(c.environment), c.registry).proxies, c.expected)
        << c.what;
  }
}

TEST(SystemProxies, ConcurrentFirstUsesShareOneMap) {
  std::vector<const ProxySettings*> seen(8);
  std::vector<std::thread> threads;
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = &system_proxies(); });
  for (auto& t : threads) t.join();
  for (const auto* p : seen) EXPECT_EQ(p, seen.front());
}

}  // namespace
}  // namespace smsotp::gateway::proxy

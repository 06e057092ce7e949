#include "gateway/proxy/registry_proxies.h"

#include <gtest/gtest.h>

#include "proxy_fixtures.h"

namespace smsotp::gateway::proxy {
namespace {

TEST(RegistryProxyText, BeginsWithSchemeOnlyBeforeTheFirstSeparator) {
  const std::pair<std::string_view, bool> cases[] = {
      {"http://proxy:80", true}, {"socks://proxy", true}, {"x://", true},
      {"://proxy", false},       {"proxy:80", false},     {"proxy", false},
      {"a:b://proxy", false},    {"a/b://proxy", false},  {"proxy:80/x://y", false},
      {"http://a://b", true},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(begins_with_scheme(text), expected) << text;
}

TEST(RegistryProxyText, FormsGiveTheseEntries) {
  const ProxyAddress p = http_proxy("p", 8080), q = http_proxy("q", 3128);
  const ProxyAddress tls = proxy("https", url::HostKind::kDomain, "s", 443);
  const std::pair<std::string_view, SystemProxies> cases[] = {
      {"p:8080", {{"http", p}, {"https", p}}},
      {"http://p:8080", {{"http", p}}},
      {"https://s", {{"https", tls}}},
      {"socks://p:1080", {}},
      {"http=p:8080;https=q:3128", {{"http", p}, {"https", q}}},
      {"https=https://s;http=p:8080", {{"http", p}, {"https", tls}}},
      {"ftp=q:3128;https=p:8080", {{"ftp", q}, {"https", p}}},
      {"https=p:8080;socks=q:1080", {{"https", p}, {"socks", http_proxy("q", 1080)}}},
      {"https=socks5://q:1080;http=p:8080", {{"http", p}}},
      {"HTTPS=p:8080", {{"HTTPS", p}}},
      {"https=", {}},
      {"https=p:8080;http=p:99999", {{"https", p}}},
      // Any malformed part drops the entries already made.
      {"http=p:8080;https=q:3128;", {}},
      {"http=p:8080;;https=q:3128", {}},
      {"http=p:8080;q:3128", {}},
      {"http=p:8080;https=q=3128", {}},
      {"=", {}},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(parse_registry_proxy_text(text), expected) << text;
  }
}

}  // namespace
}  // namespace smsotp::gateway::proxy

#include "gateway/exchange_trace.h"

#include <gtest/gtest.h>

#include "gateway/proxy/system_proxies.h"
#include "gateway/url/url_parser.h"

namespace smsotp::gateway {
namespace {

proxy::ProxyAddress ipv6_proxy() {
  return {.scheme = "http", .host = {url::HostKind::kIpv6, "::1"}, .port = 8080};
}

// The route line names the proxy as every other line does, and the bypass list's entries with
// the one that matched, or that none did and which one would have but for its case.
TEST(RouteText, NamesTheProxyAndTheBypassListsVerdict) {
  const struct {
    const char* url;
    bool proxied;  // an https proxy is set
    std::optional<std::string> no_proxy;
    std::string expected;  // after "Route to URL: "
  } cases[] = {
      {"https://gw.test/send", true, std::nullopt,
       "through the proxy http://[::1]:8080, set by HTTPS_PROXY"},
      {"https://localhost:8443/send", true, "LOCALHOST, .example.org",
       "through the proxy http://[::1]:8080, set by HTTPS_PROXY; NO_PROXY holds \"LOCALHOST\", "
       "\".example.org\", none of which matches localhost (\"LOCALHOST\" would but for its case: "
       "entries are compared as written, and the host in lower case)"},
      {"https://localhost:8443/send", true, "example.com, localhost",
       "direct, NO_PROXY entry \"localhost\" matches localhost (of \"example.com\", "
       "\"localhost\")"},
      {"https://b.test/", false, "a.test",
       "direct, no proxy is set for https; NO_PROXY holds \"a.test\", none of which matches "
       "b.test"},
      {"https://[::1]:9/", true, "::1",
       "direct, NO_PROXY the address ::1 matches ::1 (of \"::1\")"},
  };
  for (const auto& c : cases) {
    proxy::ProxySettings settings;
    proxy::ProxySources sources;
    if (c.proxied) {
      settings.proxies["https"] = ipv6_proxy();
      sources.origin["https"] = "HTTPS_PROXY";
    }
    ClientState client;
    client.proxies = &settings;
    client.proxy_sources = &sources;
    if (c.no_proxy) client.no_proxy = proxy::parse_no_proxy(*c.no_proxy);
    const auto target = url::parse(c.url);
    ASSERT_TRUE(target) << c.url;
    const proxy::Route route = proxy::choose_route(*target, settings, client.no_proxy);
    EXPECT_EQ(route_text(client, *target, route), "Route to " + target->href() + ": " + c.expected);
  }
}

TEST(RouteText, SummaryAndProxyDescriptionBracketAnIpv6Host) {
  EXPECT_EQ(route_summary(ipv6_proxy()), "through [::1]:8080");
  EXPECT_EQ(route_summary(std::nullopt), "directly");
  EXPECT_EQ(proxy::describe_proxy(ipv6_proxy()), "http://[::1]:8080");
}

TEST(TracedBody, SummaryStatesWhatWasLeftUnread) {
  BodyFraming sized;
  sized.length = 70000;
  EXPECT_EQ(body_summary(sized, 65536, false, true, std::nullopt),
            "Response body: 65536 bytes shown, 4464 left unread of 70000");
  EXPECT_EQ(body_summary(BodyFraming{}, 10, true, false, std::nullopt),
            "Response body: 10 bytes shown, the whole body");
  EXPECT_EQ(body_summary(BodyFraming{}, 10, false, false, std::nullopt),
            "Response body: 10 bytes shown, any rest left unread (none came in time)");
  BodyFraming hundred;
  hundred.length = 100;
  EXPECT_EQ(body_summary(hundred, 6, false, false, "1 s"),
            "Response body not complete after 1 s: 6 of 100 bytes shown");
  EXPECT_EQ(body_summary(BodyFraming{}, 6, false, false, "0.3 s"),
            "Response body not complete after 0.3 s: 6 bytes shown");
}

}  // namespace
}  // namespace smsotp::gateway

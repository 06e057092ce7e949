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

// How far the trace reads a response body: never past its framing, so that it never waits for
// bytes that will not come.
TEST(TracedBody, FramingTellsWhereTheBodyEnds) {
  const std::string informational = "HTTP/1.1 100 Continue\r\ncontent-length: 99\r\n\r\n";
  const struct {
    const char* what;
    std::string heads;
    std::uint16_t status;
    std::string body;  // as received so far
    bool complete;
  } cases[] = {
      {"length, short", "HTTP/1.1 401 X\r\nContent-Length: 5\r\n\r\n", 401, "abc", false},
      {"length, whole", "HTTP/1.1 401 X\r\nContent-Length: 5\r\n\r\n", 401, "abcde", true},
      {"the final head's length", informational + "HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\n",
       200, "ok", true},
      {"chunked, open", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", 200, "2\r\nok\r\n",
       false},
      {"chunked, ended", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", 200,
       "2\r\nok\r\n0\r\n\r\n", true},
      {"chunked wins over length",
       "HTTP/1.1 200 OK\r\ncontent-length: 1\r\ntransfer-encoding: chunked\r\n\r\n", 200, "x",
       false},
      {"no body for 204", "HTTP/1.1 204 No Content\r\ncontent-length: 10\r\n\r\n", 204, "", true},
      {"no body for 304", "HTTP/1.1 304 Not Modified\r\n\r\n", 304, "", true},
      {"until close", "HTTP/1.1 500 X\r\n\r\n", 500, "lots", false},
      {"bad length", "HTTP/1.1 500 X\r\ncontent-length: 1x\r\n\r\n", 500, "lots", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(body_complete(body_framing(c.heads, c.status), c.body), c.complete) << c.what;
  }
}

TEST(TracedBody, SummaryStatesWhatWasLeftUnread) {
  BodyFraming sized;
  sized.length = 70000;
  EXPECT_EQ(body_summary(sized, 65536, false, true),
            "Response body: 65536 bytes shown, 4464 left unread of 70000");
  EXPECT_EQ(body_summary(BodyFraming{}, 10, true, false),
            "Response body: 10 bytes shown, the whole body");
  EXPECT_EQ(body_summary(BodyFraming{}, 10, false, false),
            "Response body: 10 bytes shown, any rest left unread (none came in time)");
}

}  // namespace
}  // namespace smsotp::gateway

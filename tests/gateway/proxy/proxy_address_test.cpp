#include "gateway/proxy/proxy_address.h"

#include <gtest/gtest.h>

#include "proxy_fixtures.h"

namespace smsotp::gateway::proxy {
namespace {

using url::HostKind;

struct AddressCase {
  std::string_view text;
  std::optional<ProxyAddress> expected;
};

TEST(ProxyAddressRule, AcceptsHttpAndHttpsUrlsAndBareHostPorts) {
  const AddressCase cases[] = {
      {"http://proxy.example:3128", http_proxy("proxy.example", 3128)},
      {" \t http://proxy.example:3128\u3000", http_proxy("proxy.example", 3128)},
      {"HTTP://Proxy.Example", http_proxy("proxy.example", 80)},
      {"https://proxy.example", proxy("https", HostKind::kDomain, "proxy.example", 443)},
      {"https://proxy.example:80/some/path",
       proxy("https", HostKind::kDomain, "proxy.example", 80)},
      // Without a scheme: a host and port reads as a scheme with no host, an address as nothing.
      {"proxy.example:3128", http_proxy("proxy.example", 3128)},
      {"proxy.example", http_proxy("proxy.example", 80)},
      {"127.0.0.1:8080", proxy("http", HostKind::kIpv4, "127.0.0.1", 8080)},
      {"[::1]:8080", proxy("http", HostKind::kIpv6, "::1", 8080)},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_proxy_address(c.text), c.expected) << c.text;
}

TEST(ProxyAddressRule, RejectsOtherSchemesBlanksAndBadUrls) {
  for (const std::string_view text :
       {"", "   ", "\t\n", "socks5://proxy:1080", "socks5h://proxy", "ftp://proxy", "file:///tmp",
        "http://", "http://proxy:99999", "proxy:99999", "http://exa mple",
        "\xFF"
        "proxy:80"}) {
    EXPECT_EQ(parse_proxy_address(text), std::nullopt) << text;
  }
}

TEST(ProxyAddressRule, TakesPercentDecodedCredentialsOnlyWithAPassword) {
  const AddressCase cases[] = {
      {"http://user:secret@proxy:3128",
       proxy("http", HostKind::kDomain, "proxy", 3128, ProxyCredentials{"user", "secret"})},
      {"http://us%65r:p%40ss%3Aw@proxy",
       proxy("http", HostKind::kDomain, "proxy", 80, ProxyCredentials{"user", "p@ss:w"})},
      {"http://:secret@proxy",
       proxy("http", HostKind::kDomain, "proxy", 80, ProxyCredentials{"", "secret"})},
      {"user:secret@proxy:3128",
       proxy("http", HostKind::kDomain, "proxy", 3128, ProxyCredentials{"user", "secret"})},
      {"http://user@proxy:3128", http_proxy("proxy", 3128)},
      {"http://user:@proxy:3128", http_proxy("proxy", 3128)},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_proxy_address(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace smsotp::gateway::proxy

/*
 * Checks that both forms of host_port join host and port with a colon and bracket only IPv6 hosts.
 */
#include "gateway/url/host_port.h"

#include <gtest/gtest.h>

namespace smsotp::gateway::url {
namespace {

// Unbracketed, "::1" with port 443 would give "::1:443", itself a valid IPv6 address.
TEST(HostPort, BracketsAnIpv6HostAlone) {
  const struct {
    Host host;
    std::string expected;
  } cases[] = {
      {{HostKind::kDomain, "gw.example"}, "gw.example:443"},
      {{HostKind::kIpv4, "127.0.0.1"}, "127.0.0.1:443"},
      {{HostKind::kIpv6, "::1"}, "[::1]:443"},
      {{HostKind::kOpaque, "a%20b"}, "a%20b:443"},
  };
  for (const auto& c : cases) EXPECT_EQ(host_port(c.host, 443), c.expected);
  // This form takes no HostKind: the caller's flag marks the IPv6 text.
  EXPECT_EQ(host_port("fe80::1", true, 8080), "[fe80::1]:8080");
  EXPECT_EQ(host_port("10.0.0.1", false, 8080), "10.0.0.1:8080");
}

}  // namespace
}  // namespace smsotp::gateway::url

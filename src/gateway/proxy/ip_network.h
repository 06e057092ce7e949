#pragma once
// IP addresses and address/prefix networks as written in a bypass list.

#include <boost/asio/ip/address.hpp>
#include <optional>
#include <string_view>

namespace smsotp::gateway::proxy {

using IpAddress = boost::asio::ip::address;

// A dotted-quad IPv4 address or an IPv6 address (no zone index, no brackets).
std::optional<IpAddress> parse_ip_address(std::string_view text);

struct IpNetwork {
  IpAddress address;           // host bits may be set; only the prefix counts
  unsigned prefix_length = 0;  // at most 32 for IPv4, 128 for IPv6

  // False for an address of the other family.
  bool contains(const IpAddress& candidate) const;
};

// "address/prefix", the prefix in decimal.
std::optional<IpNetwork> parse_ip_network(std::string_view text);

}  // namespace smsotp::gateway::proxy

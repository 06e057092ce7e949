#pragma once
// IP addresses and address/prefix networks as written in a bypass list.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace smsotp::gateway::proxy {

struct IpAddress {
  bool is_v6 = false;
  std::array<std::uint8_t, 16> bytes{};  // network byte order; IPv4 fills the first four

  bool operator==(const IpAddress&) const = default;
};

// A dotted-quad IPv4 address (decimal, no leading zeros) or an IPv6 address (no zone index, no
// brackets), read alike on every platform.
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

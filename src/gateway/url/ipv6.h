#pragma once
// IPv6 addresses as written between the brackets of a URL host, and their shortest form.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace smsotp::gateway::url {

using Ipv6Address = std::array<std::uint16_t, 8>;

// nullopt when the text is not a valid address.
std::optional<Ipv6Address> parse_ipv6(std::string_view text);

// Lower-case hex pieces without leading zeros; the first longest run of two or more zero
// pieces becomes "::".
std::string serialize_ipv6(const Ipv6Address& address);

}  // namespace smsotp::gateway::url

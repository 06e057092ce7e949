#include "gateway/proxy/ip_network.h"

#include "gateway/url/ipv4.h"
#include "gateway/url/ipv6.h"

namespace smsotp::gateway::proxy {

std::optional<IpAddress> parse_ip_address(std::string_view text) {
  IpAddress address;
  if (const auto v4 = url::parse_dotted_decimal(text)) {
    for (int i = 0; i < 4; ++i) address.bytes[i] = static_cast<std::uint8_t>(*v4 >> (24 - 8 * i));
    return address;
  }
  const auto v6 = url::parse_ipv6(text);
  if (!v6) return std::nullopt;
  address.is_v6 = true;
  for (std::size_t i = 0; i < v6->size(); ++i) {
    address.bytes[2 * i] = static_cast<std::uint8_t>((*v6)[i] >> 8);
    address.bytes[2 * i + 1] = static_cast<std::uint8_t>((*v6)[i] & 0xFF);
  }
  return address;
}

bool IpNetwork::contains(const IpAddress& candidate) const {
  if (candidate.is_v6 != address.is_v6) return false;
  const auto& mine = address.bytes;
  const auto& theirs = candidate.bytes;
  for (unsigned bit = 0; bit < prefix_length; ++bit) {
    const unsigned mask = 0x80u >> (bit % 8);
    if ((mine[bit / 8] & mask) != (theirs[bit / 8] & mask)) return false;
  }
  return true;
}

std::optional<IpNetwork> parse_ip_network(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const auto network_address = parse_ip_address(text.substr(0, slash));
  const std::string_view digits = text.substr(slash + 1);
  if (!network_address || digits.empty() || digits.size() > 3) return std::nullopt;
  unsigned prefix = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    prefix = prefix * 10 + static_cast<unsigned>(c - '0');
  }
  if (prefix > (network_address->is_v6 ? 128u : 32u)) return std::nullopt;
  return IpNetwork{*network_address, prefix};
}

}  // namespace smsotp::gateway::proxy

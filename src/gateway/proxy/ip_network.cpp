#include "gateway/proxy/ip_network.h"

#include <array>
#include <string>

namespace smsotp::gateway::proxy {
namespace {

// Network byte order; an IPv4 address fills the first 4 bytes.
std::array<unsigned char, 16> address_bytes(const IpAddress& a) {
  if (a.is_v6()) return a.to_v6().to_bytes();
  std::array<unsigned char, 16> out{};
  const auto v4 = a.to_v4().to_bytes();
  std::copy(v4.begin(), v4.end(), out.begin());
  return out;
}

}  // namespace

std::optional<IpAddress> parse_ip_address(std::string_view text) {
  // The system parser takes a NUL-terminated text and IPv6 zone indexes; neither is an address.
  if (text.empty() || text.find_first_of(std::string_view("%\0", 2)) != std::string_view::npos) {
    return std::nullopt;
  }
  boost::system::error_code error;
  const IpAddress parsed = boost::asio::ip::make_address(std::string(text), error);
  if (error) return std::nullopt;
  return parsed;
}

bool IpNetwork::contains(const IpAddress& candidate) const {
  if (candidate.is_v4() != address.is_v4()) return false;
  const auto mine = address_bytes(address);
  const auto theirs = address_bytes(candidate);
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
  if (prefix > (network_address->is_v4() ? 32u : 128u)) return std::nullopt;
  return IpNetwork{*network_address, prefix};
}

}  // namespace smsotp::gateway::proxy

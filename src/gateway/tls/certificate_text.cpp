#include "gateway/tls/certificate_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/address_v6.hpp>

namespace smsotp::gateway::tls {

namespace {

std::string hex_pairs(std::span<const std::uint8_t> bytes, std::string_view separator) {
  std::string text;
  for (const std::uint8_t byte : bytes) {
    if (!text.empty()) text += separator;
    text += fmt::format("{:02X}", byte);
  }
  return text;
}

}  // namespace

std::string fingerprint_text(std::span<const std::uint8_t> digest) {
  return hex_pairs(digest, ":");
}

std::string ip_name_text(std::span<const std::uint8_t> address) {
  if (address.size() == 4) {
    boost::asio::ip::address_v4::bytes_type bytes;
    std::copy(address.begin(), address.end(), bytes.begin());
    return "IP:" + boost::asio::ip::address_v4(bytes).to_string();
  }
  if (address.size() == 16) {
    boost::asio::ip::address_v6::bytes_type bytes;
    std::copy(address.begin(), address.end(), bytes.begin());
    return "IP:" + boost::asio::ip::address_v6(bytes).to_string();
  }
  return "IP:" + hex_pairs(address, "");
}

std::string utc_text(const UtcTime& time) {
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02} UTC", time.year, time.month, time.day,
                     time.hour, time.minute, time.second);
}

}  // namespace smsotp::gateway::tls

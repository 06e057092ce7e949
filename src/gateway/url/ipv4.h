#pragma once
// IPv4 addresses in the URL host syntax: up to four dot-separated numbers, each decimal, octal
// (leading "0") or hexadecimal ("0x"), the last one filling the remaining bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace smsotp::gateway::url {

// True when the last label (a trailing empty label aside) is a number, so the host must be
// read as an IPv4 address.
bool ends_in_a_number(std::string_view host);

// nullopt when the text is not a valid address.
std::optional<std::uint32_t> parse_ipv4(std::string_view host);

std::string serialize_ipv4(std::uint32_t address);

}  // namespace smsotp::gateway::url

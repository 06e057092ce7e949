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

// The strict form only: four decimal numbers from 0 to 255 joined by ".", none with a leading
// zero, as in "192.0.2.1". Lists of addresses outside URLs use it.
std::optional<std::uint32_t> parse_dotted_decimal(std::string_view text);

}  // namespace smsotp::gateway::url

#pragma once
// The one writer of a host and a port as URLs, trace lines and messages show them: an IPv6
// address in brackets, so that its colons cannot be read as the port's.

#include <cstdint>
#include <string>
#include <string_view>

#include "gateway/url/url.h"

namespace smsotp::gateway::url {

// "example.com", "127.0.0.1", "[::1]".
std::string bracketed_host(const Host& host);

// "example.com:443", "[::1]:8080".
std::string host_port(const Host& host, std::uint16_t port);

// The same for an address that is not a parsed host, such as a resolved endpoint's.
std::string host_port(std::string_view address, bool ipv6, std::uint16_t port);

}  // namespace smsotp::gateway::url

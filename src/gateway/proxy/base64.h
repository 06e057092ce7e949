#pragma once
// Base64 with the standard alphabet and padding (RFC 4648, section 4).

#include <optional>
#include <string>
#include <string_view>

namespace smsotp::gateway::proxy {

std::string base64_encode(std::string_view bytes);

// The bytes of `text` when it is Base64 as base64_encode writes it: the standard alphabet,
// whole groups of four, "=" only as the last group's padding. Anything else gives nullopt.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace smsotp::gateway::proxy

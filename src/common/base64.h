#pragma once
// Base64 with the standard alphabet and padding (RFC 4648, section 4).

#include <optional>
#include <string>
#include <string_view>

namespace smsotp {

std::string base64_encode(std::string_view bytes);

// The bytes that `text` encodes, its padding optional; nullopt when a character is not of the
// alphabet. Bits left over at the end are dropped, so a text cut short decodes as far as it goes.
std::optional<std::string> base64_decode(std::string_view text);

// The bytes of `text` only when it is Base64 exactly as base64_encode writes it: whole groups of
// four, "=" only as the last group's padding. Anything else gives nullopt.
std::optional<std::string> base64_decode_exact(std::string_view text);

}  // namespace smsotp

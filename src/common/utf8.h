#pragma once
// UTF-8 decoding shared by every reader of outside text (files, arguments, console, environment).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace smsotp::utf8 {

// How a read reports input that is not UTF-8, be it a file or a line of the console.
inline constexpr std::string_view kInvalidInputText = "stream did not contain valid UTF-8";

// True when the bytes are well-formed UTF-8: shortest forms only, no surrogates, nothing above
// U+10FFFF.
bool is_valid(std::string_view bytes);

// Decodes the scalar value that starts at `pos` and advances `pos` past it. The input must be
// valid UTF-8 (checked with is_valid first).
char32_t decode_next(std::string_view valid, std::size_t& pos);

// Appends the UTF-8 form of a scalar value.
void append(std::string& out, char32_t scalar);

}  // namespace smsotp::utf8

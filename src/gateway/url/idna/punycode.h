#pragma once
// Punycode (RFC 3492), the Bootstring encoding that IDNA uses after the "xn--" prefix.

#include <string>
#include <string_view>

namespace smsotp::gateway::url::idna {

// Decodes `encoded` (without the prefix) and appends the result to `out`. Returns false, with
// `out` in an unspecified state, when `encoded` is not well-formed Punycode: a non-basic code
// point before the last delimiter, a character that is not a digit after it, a truncated
// number, an overflow, or a result above U+10FFFF.
bool punycode_decode(std::u32string_view encoded, std::u32string& out);

// Appends the Punycode form of `text` (without the prefix) to `out`. Returns false on overflow,
// which only texts far longer than any label can reach.
bool punycode_encode(std::u32string_view text, std::string& out);

}  // namespace smsotp::gateway::url::idna

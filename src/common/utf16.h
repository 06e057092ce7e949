#pragma once
// UTF-16 as Windows hands it out: any sequence of 16-bit units, surrogates possibly unpaired.

#include <string>
#include <string_view>

namespace smsotp::utf16 {

// What becomes of a surrogate that is not part of a pair.
enum class Unpaired {
  // Encoded as if it were a scalar value (three bytes from ED A0 80 to ED BF BF), so that the
  // text is kept whole but utf8::is_valid rejects it: the caller sees "not valid Unicode".
  kKeep,
  kReplace,  // U+FFFD in its place
};

std::string to_utf8(std::u16string_view units, Unpaired unpaired);

// Valid UTF-8 in UTF-16; each byte of an ill-formed sequence becomes U+FFFD.
std::u16string from_utf8(std::string_view bytes);

}  // namespace smsotp::utf16

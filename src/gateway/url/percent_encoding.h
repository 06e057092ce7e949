#pragma once
// The URL percent-encode sets, percent-encoding of single bytes, and percent-decoding. Code points
// above U+007E belong to every set, so encoding the UTF-8 bytes of a code point one by one gives
// its percent-encoded form.

#include <string>
#include <string_view>

namespace smsotp::gateway::url {

enum class EncodeSet : unsigned char {
  kC0Control,
  kFragment,
  kQuery,
  kSpecialQuery,
  kPath,
  kUserinfo,
};

bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends `byte`, as "%XX" (upper-case hex) when it belongs to `set`.
void append_encoded(std::string& out, unsigned char byte, EncodeSet set);
void append_encoded(std::string& out, std::string_view bytes, EncodeSet set);

// Percent-decodes bytes ("%41" gives "A"; a '%' not followed by two hex digits stays).
std::string percent_decode(std::string_view text);

}  // namespace smsotp::gateway::url

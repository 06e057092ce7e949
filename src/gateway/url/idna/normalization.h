#pragma once
// Unicode Normalization Form C (canonical decomposition, canonical ordering, canonical
// composition with the composition exclusions; Hangul syllables algorithmically).

#include <string>
#include <string_view>

namespace smsotp::gateway::url::idna {

// Puts `text` into NFC in place.
void normalize_nfc(std::u32string& text);

bool is_nfc(std::u32string_view text);

}  // namespace smsotp::gateway::url::idna

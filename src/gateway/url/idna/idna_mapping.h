#pragma once
// The IDNA mapping table, read with nontransitional processing and without the STD3 rules.

#include <string>

namespace smsotp::gateway::url::idna {

// Appends what `c` maps to: itself when valid or disallowed, nothing when ignored, its mapping
// otherwise. Returns false when `c` is disallowed.
bool append_mapped(char32_t c, std::u32string& out);

// True when the mapping table leaves `c` as it is and allows it in a label (valid or deviation).
bool is_valid_code_point(char32_t c);

}  // namespace smsotp::gateway::url::idna

#pragma once
// The CONTEXTJ rules for U+200C ZERO WIDTH NON-JOINER and U+200D ZERO WIDTH JOINER
// (RFC 5892, appendix A.1 and A.2).

#include <string_view>

namespace smsotp::gateway::url::idna {

// True when every joiner in the label stands where its rule allows it.
bool satisfies_context_j(std::u32string_view label);

}  // namespace smsotp::gateway::url::idna

#pragma once
// The Unicode version of the IDNA mapping and of the character properties that host names are
// processed with. gen/idna_tablegen.py refuses data of any other version.

#include <string_view>

namespace smsotp::gateway::url::idna {

inline constexpr std::string_view kUnicodeVersion = "18.0";

}  // namespace smsotp::gateway::url::idna

#pragma once
// The checks a dry run reports: what would make the first real send fail although the request
// can be built and the gateway reached.

#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"

namespace smsotp {

// One text per finding, to follow "Warning: ", in the order of the request's parts: the
// credential, the mobile number, the URL, values with what looks like an inline comment, the
// text. None holds the credential or its password; the user name before its ":" may be named.
std::vector<std::string> request_warnings(const config::Settings& settings,
                                          std::string_view recipient, std::string_view text);

}  // namespace smsotp

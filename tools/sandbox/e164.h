#pragma once
// The number form that real gateways accept: "+" and 8 to 15 digits.

#include <string>
#include <string_view>

namespace smsotp::sandbox {

bool is_e164(std::string_view number);

// Why a number that is not E.164 is worth a look; `shown` is the number as it should be shown.
std::string e164_warning(std::string_view shown);

}  // namespace smsotp::sandbox

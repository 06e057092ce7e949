#pragma once
// The number form that real gateways accept: "+" and 8 to 15 digits.

#include <string_view>

namespace smsotp {

bool is_e164(std::string_view number);

}  // namespace smsotp

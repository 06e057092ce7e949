#pragma once
// The sandbox's word on a number that is not in the form real gateways accept.

#include <string>
#include <string_view>

#include "common/e164.h"

namespace smsotp::sandbox {

using smsotp::is_e164;

// Why a number that is not E.164 is worth a look; `shown` is the number as it should be shown.
std::string e164_warning(std::string_view shown);

}  // namespace smsotp::sandbox

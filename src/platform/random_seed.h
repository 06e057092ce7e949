#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/result.h"

namespace smsotp::platform {

using Seed = std::array<std::uint8_t, 32>;

// 32 bytes from the operating system's random source; fails with the cause's text when the
// source cannot be reached at all.
Result<Seed, std::string> random_seed();

}  // namespace smsotp::platform

#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"

namespace smsotp::platform {

using Seed = std::array<std::uint8_t, 32>;

// A seed and the name of the system source that gave it ("getrandom", "ProcessPrng",
// "BCryptGenRandom"), which the trace shows.
struct RandomSeed {
  Seed bytes;
  std::string_view source;
};

// 32 bytes from the operating system's random source; fails with the cause's text when no
// source can be reached at all.
Result<RandomSeed, std::string> random_seed();

}  // namespace smsotp::platform

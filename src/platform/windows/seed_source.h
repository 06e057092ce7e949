#pragma once
// Windows' random sources for the seed, most preferred first. The choice among them is kept apart
// from the calls so that it can be tried with sources that fail on demand.

#include <span>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/random_seed.h"

namespace smsotp::platform::windows {

struct SeedSource {
  std::string_view name;
  // Fills the whole seed, or says why this source cannot.
  Result<void, std::string> (*fill)(Seed& seed);
};

// The seed from the first source that can fill it, with that source's name; when none can, one
// text that gives each source's cause in order.
Result<RandomSeed, std::string> seed_from_first(std::span<const SeedSource> sources);

// ProcessPrng, which every Windows since 10 has, then BCryptGenRandom with the system's preferred
// generator, for older systems and Wine releases without bcryptprimitives.dll.
std::span<const SeedSource> system_seed_sources();

}  // namespace smsotp::platform::windows

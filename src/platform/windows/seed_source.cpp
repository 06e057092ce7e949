/*
 * Calls seed sources in turn and returns the first seed filled, so an empty list fails.
 */
#include "platform/windows/seed_source.h"

namespace smsotp::platform::windows {

Result<RandomSeed, std::string> seed_from_first(std::span<const SeedSource> sources) {
  std::string causes;
  for (const SeedSource& source : sources) {
    // Fresh for each source, so a failed one's partial bytes are not kept.
    Seed seed{};
    auto filled = source.fill(seed);
    if (filled) return RandomSeed{seed, source.name};
    if (!causes.empty()) causes += "; ";
    causes += std::move(filled).error();
  }
  return failure("no system random source can seed the generator: " + causes);
}

}  // namespace smsotp::platform::windows

#pragma once
// The six-digit one-time code: 100000 to 999998, drawn without bias from 32-bit words.

#include <cstdint>
#include <string>

#include "common/result.h"
#include "trace/trace.h"

namespace smsotp::message {

inline constexpr std::uint32_t kCodeBase = 100000;
inline constexpr std::uint32_t kCodeRange = 899999;  // so the largest code is 999998
// Up to this low half no second word can carry into the sample: 2^32 - kCodeRange.
inline constexpr std::uint32_t kOneWordLimit = 4294067297u;

// Multiply-and-shift sampling of floor(X * range / 2^64) for the 64-bit X whose halves are the
// next two words; the second word is only taken when it could change the result.
template <class NextWord>
std::uint32_t sample_code(NextWord&& next_word) {
  const std::uint64_t first = std::uint64_t{next_word()} * kCodeRange;
  auto hi = static_cast<std::uint32_t>(first >> 32);
  const auto lo = static_cast<std::uint32_t>(first);
  if (lo > kOneWordLimit) {
    const auto hi2 = static_cast<std::uint32_t>((std::uint64_t{next_word()} * kCodeRange) >> 32);
    if (static_cast<std::uint32_t>(lo + hi2) < lo) ++hi;
  }
  return hi + kCodeBase;
}

// Draws from the calling thread's generator, creating and seeding it on first use (the trace is
// told which system source gave the seed); fails with the cause's text when no system source can
// seed it.
Result<std::uint32_t, std::string> draw_code(trace::Trace& trace);

}  // namespace smsotp::message

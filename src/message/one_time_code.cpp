#include "message/one_time_code.h"

#include <optional>

#include "message/chacha_generator.h"
#include "platform/random_seed.h"

namespace smsotp::message {

Result<std::uint32_t, std::string> draw_code(trace::Trace& trace) {
  thread_local std::optional<ChaChaGenerator> generator;
  if (!generator) {
    auto seed = platform::random_seed();
    if (!seed) return failure(std::move(seed).error());
    trace.note("Random seed from {}", seed->source);
    generator.emplace(seed->bytes);
  }
  return sample_code([] { return generator->next_word(); });
}

}  // namespace smsotp::message

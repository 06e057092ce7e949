#include "gateway/url/idna/unicode_properties.h"

#include <algorithm>
#include <span>

#include "gateway/url/idna/unicode_tables.h"

namespace smsotp::gateway::url::idna {

namespace {

std::uint8_t run_value(std::span<const std::uint32_t> runs, char32_t c) {
  const std::uint32_t key = (static_cast<std::uint32_t>(c) << 8) | 0xFF;
  // The first row starts at U+0000, so a row at or before the key always exists.
  const auto it = std::upper_bound(runs.begin(), runs.end(), key);
  return static_cast<std::uint8_t>(*(it - 1) & 0xFF);
}

}  // namespace

std::uint8_t combining_class(char32_t c) {
  if (c < 0x300) return 0;
  return run_value(tables::kCombiningClassRuns, c);
}

BidiClass bidi_class(char32_t c) {
  return BidiClass{run_value(tables::kBidiClassRuns, c)};
}

JoiningType joining_type(char32_t c) {
  return JoiningType{run_value(tables::kJoiningTypeRuns, c)};
}

bool is_mark(char32_t c) {
  return c >= 0x300 && run_value(tables::kMarkRuns, c) != 0;
}

}  // namespace smsotp::gateway::url::idna

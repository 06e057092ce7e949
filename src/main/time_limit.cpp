#include "main/time_limit.h"

#include <algorithm>
#include <cstdint>

#include "platform/environment.h"

namespace smsotp {

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr std::int64_t kMostSeconds = 100LL * 366 * 24 * 3600;  // a century

Failure<std::string> refusal(std::string_view value, std::string_view source) {
  // The value is shown only when it is plain ASCII text, which cannot garble the diagnostic.
  bool printable = true;
  for (const char c : value) printable = printable && c >= 0x20 && c < 0x7F;
  return failure(std::string(source) +
                 " must be a number of seconds above zero, such as 30 or 2.5" +
                 (printable ? ", found \"" + std::string(value) + "\"" : std::string()));
}

}  // namespace

Result<TimeLimit, std::string> parse_time_limit(std::string_view value, std::string_view source) {
  if (value.empty()) return TimeLimit{};
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
  std::int64_t scale = kNanosecondsPerSecond;  // the worth of the next digit after the point
  bool point = false;
  bool digit = false;
  bool above_zero = false;
  for (const char c : value) {
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return refusal(value, source);
    const int d = c - '0';
    digit = true;
    above_zero = above_zero || d != 0;
    if (!point) {
      seconds = std::min(seconds * 10 + d, kMostSeconds);
    } else if (scale > 1) {
      scale /= 10;
      nanoseconds += d * scale;
    }
  }
  if (!digit || !above_zero) return refusal(value, source);
  if (seconds == kMostSeconds) nanoseconds = 0;
  // A positive value finer than a nanosecond is the finest limit there is.
  if (seconds == 0 && nanoseconds == 0) nanoseconds = 1;
  return TimeLimit{std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanoseconds)};
}

Result<TimeLimit, std::string> time_limit_from_environment(
    const std::optional<std::string>& given) {
  if (given) return parse_time_limit(*given, kTimeoutOption);
  const auto value = platform::environment_variable(kTimeoutVariable);
  return value ? parse_time_limit(*value) : Result<TimeLimit, std::string>(TimeLimit{});
}

}  // namespace smsotp

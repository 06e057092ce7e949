#pragma once
// The opt-in limit on a send's duration, from SMSOTP_TIMEOUT.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "common/option_table.h"
#include "common/result.h"

namespace smsotp {

inline constexpr const char* kTimeoutVariable = options::kTimeoutVariable;
inline constexpr const char* kTimeoutOption = options::kTimeoutOption;

// No value: no limit.
using TimeLimit = std::optional<std::chrono::nanoseconds>;

// Seconds in decimal notation, above zero: digits with at most one '.' among or around them
// ("30", "2.5", ".5"). Empty is no limit, as if unset. Digits below a nanosecond are dropped and
// limits beyond a century are held at a century, which no send outlives. The error names
// `source`, where the value came from.
Result<TimeLimit, std::string> parse_time_limit(std::string_view value,
                                                std::string_view source = kTimeoutVariable);

// The limit of `given` (the command line's), else the variable's when it is set, else none.
Result<TimeLimit, std::string> time_limit_from_environment(
    const std::optional<std::string>& given = std::nullopt);

}  // namespace smsotp

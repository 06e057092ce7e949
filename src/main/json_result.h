#pragma once
// The one JSON object that --json prints in place of the lines, for programs that call smsotp.
// Its members are documented in the README ("JSON result"); a new member may be added, none is
// renamed or dropped.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gateway/exchange.h"

namespace smsotp {

// What a run learnt on its way, as far as it got.
struct RunRecord {
  std::vector<std::string> warnings;  // "Auth not found", the dry run's checks
  std::optional<std::string> recipient;
  std::optional<std::string> text;
  std::optional<std::uint32_t> code;  // when the text sent was the code text
  std::optional<gateway::Exchange> exchange;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

// How the run ended, as the object names it.
enum class JsonOutcome { kSent, kRefused, kFailed, kReached, kStopped, kNoConfiguration };

// The object on one line, without its line feed. `error` is the one-line text of a failure.
std::string json_result(const RunRecord& record, JsonOutcome outcome, int exit_status,
                        const std::optional<std::string>& error, std::string_view version);

}  // namespace smsotp

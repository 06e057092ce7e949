#pragma once
// The two ways to look at a send without changing it: the trace (SMSOTP_TRACE) and the dry
// run (SMSOTP_DRY_RUN). Unset, both are off and the run is exactly what it is without them.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "common/option_table.h"
#include "common/result.h"
#include "trace/trace.h"

namespace smsotp {

inline constexpr const char* kTraceVariable = options::kTraceVariable;
inline constexpr const char* kDryRunVariable = options::kDryRunVariable;

struct TraceOff {};
struct TraceToStandardError {};
struct TraceToFile {
  std::string path;
};
using TraceDestination = std::variant<TraceOff, TraceToStandardError, TraceToFile>;

// Unset, empty or "0": off; "1": standard error. A word that reads as a switch ("true", "yes",
// "on", "false", "no", "off", in any case) or any other number fails with a message naming the
// variable and what it takes, since taking it as a file name would write the trace, one-time
// code and all, to a file nobody looks for. Anything else: a file path.
Result<TraceDestination, std::string> parse_trace_destination(
    const std::optional<std::string>& value);

// Unset, empty or "0": false; "1": true; anything else fails with a message naming the variable.
Result<bool, std::string> parse_dry_run(const std::optional<std::string>& value);

struct Diagnostics {
  trace::Trace trace;
  bool dry_run = false;
};

// What the command line gives in place of the variables: the trace's value as the variable
// takes it, and the dry run when asked for.
struct DiagnosticsOverrides {
  std::optional<std::string> trace;
  bool dry_run = false;
};

// Both variables read from the environment unless overridden, the trace's file opened. Fails
// with the message of an unrecoverable failure, naming the variable, when a value cannot be used
// or the file cannot be opened without waiting (a FIFO that no process reads) or belongs to
// another user. The values quoted in the messages are escaped (common/escaped.h).
Result<Diagnostics, std::string> diagnostics_from_environment(
    const DiagnosticsOverrides& overrides = {});

// The trace's first line: the program's version, the system and the TLS library, then the time
// the trace began and the process id.
void trace_banner(trace::Trace& trace);

}  // namespace smsotp

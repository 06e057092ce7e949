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

// Unset, empty or "0": off; "1": standard error; anything else: a file path.
TraceDestination parse_trace_destination(const std::optional<std::string>& value);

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
// with the message of an unrecoverable failure, naming the variable, when a value cannot be used.
Result<Diagnostics, std::string> diagnostics_from_environment(
    const DiagnosticsOverrides& overrides = {});

// The trace's first line: the program's version, the system and the TLS library.
void trace_banner(trace::Trace& trace);

}  // namespace smsotp

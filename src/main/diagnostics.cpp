#include "main/diagnostics.h"

#include <algorithm>
#include <memory>

#include "common/ascii.h"
#include "common/escaped.h"
#include "gateway/tls/context.h"
#include "gateway/url/idna/unicode_version.h"
#include "main/usage.h"
#include "platform/append_file.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/system_name.h"

namespace smsotp {

namespace {

// Through the console layer, so that a Windows console shows the trace as it shows every line.
class StandardErrorOutput final : public trace::TraceOutput {
 public:
  bool write(std::string_view lines) override {
    return platform::write_error_text_without_waiting(lines);
  }
};

class FileOutput final : public trace::TraceOutput {
 public:
  explicit FileOutput(platform::AppendFile file) : file_(std::move(file)) {}
  // A trace that cannot be written must not change the run it watches: the lines are dropped,
  // and the trace counts them.
  bool write(std::string_view lines) override {
    const auto written = file_.append(lines);
    return written && *written;
  }

 private:
  platform::AppendFile file_;
};

bool is_off(const std::optional<std::string>& value) {
  return !value || value->empty() || *value == "0";
}

// A value that someone meant as a switch or a level rather than as a file name.
bool reads_as_switch(std::string_view value) {
  for (const char* word : {"true", "yes", "on", "false", "no", "off"}) {
    if (ascii::equals_ignoring_case(value, word)) return true;
  }
  std::string_view digits = value;
  if (digits.starts_with('+') || digits.starts_with('-')) digits.remove_prefix(1);
  return !digits.empty() && std::ranges::all_of(digits, [](char c) { return ascii::is_digit(c); });
}

std::string quoted_value(std::string_view value) {
  return "\"" + escaped(value) + "\"";
}

std::string unopened_trace_file(const std::string& path,
                                const platform::AppendFile::OpenError& error) {
  using Kind = platform::AppendFile::OpenError::Kind;
  const std::string head = std::string(kTraceVariable) + " names ";
  switch (error.kind) {
    case Kind::kNoReader:
      return head + "a FIFO that no process reads: " + quoted_value(path);
    case Kind::kOtherOwner:
      return head +
             "a file that belongs to another user, who could read the trace: " + quoted_value(path);
    case Kind::kSystem:
      break;
  }
  return head + "a file that cannot be opened for appending: " + quoted_value(path) + ": " +
         platform::os_error_text(error.code);
}

}  // namespace

Result<TraceDestination, std::string> parse_trace_destination(
    const std::optional<std::string>& value) {
  if (is_off(value)) return TraceDestination(TraceOff{});
  if (*value == "1") return TraceDestination(TraceToStandardError{});
  if (reads_as_switch(*value)) {
    return failure(std::string(kTraceVariable) +
                   " takes 1 (trace to standard error), 0 or nothing (no trace) or a file path, "
                   "found " +
                   quoted_value(*value));
  }
  return TraceDestination(TraceToFile{*value});
}

Result<bool, std::string> parse_dry_run(const std::optional<std::string>& value) {
  if (is_off(value)) return false;
  if (*value == "1") return true;
  return failure(std::string(kDryRunVariable) + " must be 1, 0 or empty, found " +
                 quoted_value(*value));
}

Result<Diagnostics, std::string> diagnostics_from_environment(
    const DiagnosticsOverrides& overrides) {
  Diagnostics diagnostics;
  auto dry_run = parse_dry_run(overrides.dry_run ? std::optional<std::string>("1")
                                                 : platform::environment_variable(kDryRunVariable));
  if (!dry_run) return failure(std::move(dry_run).error());
  diagnostics.dry_run = *dry_run;

  const auto destination = parse_trace_destination(
      overrides.trace ? overrides.trace : platform::environment_variable(kTraceVariable));
  if (!destination) return failure(destination.error());
  if (std::holds_alternative<TraceToStandardError>(*destination)) {
    diagnostics.trace =
        trace::Trace(std::make_unique<StandardErrorOutput>(), platform::process_id(), false);
  } else if (const auto* file = std::get_if<TraceToFile>(&*destination)) {
    auto opened = platform::AppendFile::open(file->path);
    if (!opened) return failure(unopened_trace_file(file->path, opened.error()));
    // Runs may append to one file at once: each line says whose it is.
    diagnostics.trace = trace::Trace(std::make_unique<FileOutput>(std::move(*opened)),
                                     platform::process_id(), true);
  }
  return diagnostics;
}

void trace_banner(trace::Trace& trace) {
  if (!trace.on()) return;
  trace.start(program_version() + " on " + platform::system_name() + ", TLS library " +
              gateway::tls::library_text() + ", Unicode (IDNA) " +
              std::string(gateway::url::idna::kUnicodeVersion));
}

}  // namespace smsotp

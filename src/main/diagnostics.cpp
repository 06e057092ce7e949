#include "main/diagnostics.h"

#include <memory>

#include "gateway/tls/context.h"
#include "main/usage.h"
#include "platform/append_file.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/os_error.h"
#include "platform/system_name.h"

namespace smsotp {

namespace {

// Through the console layer, so that a Windows console shows the trace as it shows every line.
class StandardErrorOutput final : public trace::TraceOutput {
 public:
  void write(std::string_view lines) override { platform::write_error_text(lines); }
};

class FileOutput final : public trace::TraceOutput {
 public:
  explicit FileOutput(platform::AppendFile file) : file_(std::move(file)) {}
  // A trace that cannot be written must not change the run it watches: the failure is dropped.
  void write(std::string_view lines) override { (void)file_.append(lines); }

 private:
  platform::AppendFile file_;
};

bool is_off(const std::optional<std::string>& value) {
  return !value || value->empty() || *value == "0";
}

}  // namespace

TraceDestination parse_trace_destination(const std::optional<std::string>& value) {
  if (is_off(value)) return TraceOff{};
  if (*value == "1") return TraceToStandardError{};
  return TraceToFile{*value};
}

Result<bool, std::string> parse_dry_run(const std::optional<std::string>& value) {
  if (is_off(value)) return false;
  if (*value == "1") return true;
  return failure(std::string(kDryRunVariable) + " must be 1, 0 or empty, found \"" + *value + "\"");
}

Result<Diagnostics, std::string> diagnostics_from_environment(
    const DiagnosticsOverrides& overrides) {
  Diagnostics diagnostics;
  auto dry_run = parse_dry_run(overrides.dry_run ? std::optional<std::string>("1")
                                                 : platform::environment_variable(kDryRunVariable));
  if (!dry_run) return failure(std::move(dry_run).error());
  diagnostics.dry_run = *dry_run;

  const TraceDestination destination = parse_trace_destination(
      overrides.trace ? overrides.trace : platform::environment_variable(kTraceVariable));
  if (std::holds_alternative<TraceToStandardError>(destination)) {
    diagnostics.trace = trace::Trace(std::make_unique<StandardErrorOutput>());
  } else if (const auto* file = std::get_if<TraceToFile>(&destination)) {
    auto opened = platform::AppendFile::open(file->path);
    if (!opened) {
      return failure(std::string(kTraceVariable) + " names a file that cannot be opened for " +
                     "appending: \"" + file->path +
                     "\": " + platform::os_error_text(opened.error()));
    }
    diagnostics.trace = trace::Trace(std::make_unique<FileOutput>(std::move(*opened)));
  }
  return diagnostics;
}

void trace_banner(trace::Trace& trace) {
  trace.note([] {
    return program_version() + " on " + platform::system_name() + ", TLS library " +
           gateway::tls::library_text();
  });
}

}  // namespace smsotp

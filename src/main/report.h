#pragma once
// Every line the program prints, and its exit status. The run hands its lines and its end to the
// reporter; nothing else writes to standard output. Standard error also carries the trace when
// it is asked for there.

#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/settings.h"
#include "gateway/exchange.h"
#include "gateway/send_outcome.h"
#include "main/json_result.h"
#include "main/unrecoverable_failure.h"
#include "platform/console.h"

namespace smsotp {

// The run reached its result line. A transport failure is carried to the end of the process.
struct Finished {
  std::optional<gateway::ClientError> transport_failure;
  // The gateway answered with a status outside 200 to 299, or a dry run found what would make
  // the send fail: only --fail gives this its own status.
  bool refused = false;

  // The send's time limit ran out, leaving the exchange pending on the runtime.
  bool cut_off() const;
};

// The ways a run ends: normally, at the missing configuration file, or on an unrecoverable
// failure.
using RunEnd = std::variant<Finished, config::MissingFile, UnrecoverableFailure>;

// The exit statuses: the gateway answered (or the configuration file was missing), the request
// failed without an answer, an unrecoverable failure.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitTransportFailure = 1;
inline constexpr int kExitRefused = 2;  // with --fail only
inline constexpr int kExitUnrecoverable = 101;

// What the end of the process writes, and its exit status.
struct EndReport {
  std::optional<std::string> output_line;  // for standard output, without its line feed
  std::string error_text;                  // for standard error, whole lines
  int status = kExitNormal;
};

// The one place where a run's end becomes its last lines and its exit status: 0 after an answer
// or the missing-file stop, 1 after a transport failure, 101 after an unrecoverable failure
// (with its three-line diagnostic, or the backtrace in place of the hint). With `fail`, a refusal
// ends with 2 and the missing-file stop with 101, its line unchanged.
EndReport end_report(const RunEnd& end, bool fail = false);

// How the reporter ends a run: --fail's statuses; --json's one object on standard output in place
// of the lines, with the number prompt on standard error.
struct ReportMode {
  bool fail = false;
  bool json = false;
};

class Reporter {
 public:
  explicit Reporter(platform::Console& console, ReportMode mode = {})
      : console_(console), mode_(mode) {}

  void set_mode(ReportMode mode) { mode_ = mode; }
  const ReportMode& mode() const { return mode_; }

  // "CompanyName not found", ..., one line per key in the order given.
  void missing_keys(const std::vector<std::string>& keys,
                    std::source_location where = std::source_location::current());
  void number_prompt(std::source_location where = std::source_location::current());
  // What "--help" or "--version" asked for, a line per element.
  void information(const std::vector<std::string>& lines,
                   std::source_location where = std::source_location::current());
  // "Warning: {text}": what would make a send fail, found before it.
  void warning(std::string_view text, std::source_location where = std::source_location::current());
  // The result line; a success repeats the recipient and the text that were sent. A dry run
  // that reached the gateway: "Dry run: reached {url} {route}; nothing was sent", `route` being
  // "directly" or "through host:port". `code`: the one-time code, when the text carries it.
  void outcome(const gateway::Exchange& exchange, std::string_view recipient, std::string_view text,
               std::optional<std::uint32_t> code,
               std::source_location where = std::source_location::current());

  // Writes the end's lines, flushes standard output and ends the process with the end's status.
  // It does not wait for the runtime: after a missing-file stop or an unrecoverable failure its
  // workers are still running, and they end with the process.
  [[noreturn]] void end(const RunEnd& end);

 private:
  // Each line is one write with its line feed, so it is out before the next step begins.
  void line(std::string_view text, std::source_location where);

  platform::Console& console_;
  ReportMode mode_;
  RunRecord record_;  // for --json
};

// Sends an exception that escapes a thread, and std::terminate, to the unrecoverable end. Call
// first, before any thread starts.
void install_panic_handler();

}  // namespace smsotp

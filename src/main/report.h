#pragma once
// Every line the program prints, and its exit status. The run hands its lines and its end to the
// reporter; nothing else writes to standard output or standard error.

#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/settings.h"
#include "gateway/send_outcome.h"
#include "main/unrecoverable_failure.h"
#include "platform/console.h"

namespace smsotp {

// The run reached its result line. A transport failure is carried to the end of the process.
struct Finished {
  std::optional<gateway::ClientError> transport_failure;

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
inline constexpr int kExitUnrecoverable = 101;

// What the end of the process writes, and its exit status.
struct EndReport {
  std::optional<std::string> output_line;  // for standard output, without its line feed
  std::string error_text;                  // for standard error, whole lines
  int status = kExitNormal;
};

// The one place where a run's end becomes its last lines and its exit status: 0 after an answer
// or the missing-file stop, 1 after a transport failure, 101 after an unrecoverable failure
// (with its three-line diagnostic, or the backtrace in place of the hint).
EndReport end_report(const RunEnd& end);

class Reporter {
 public:
  explicit Reporter(platform::Console& console) : console_(console) {}

  // "CompanyName not found", ..., one line per key in the order given.
  void missing_keys(const std::vector<std::string>& keys,
                    std::source_location where = std::source_location::current());
  void number_prompt(std::source_location where = std::source_location::current());
  // What "--help" or "--version" asked for, a line per element.
  void information(const std::vector<std::string>& lines,
                   std::source_location where = std::source_location::current());
  // The result line; a success repeats the recipient and the text that were sent.
  void outcome(const gateway::SendOutcome& outcome, std::string_view recipient,
               std::string_view text, std::source_location where = std::source_location::current());

  // "Warning: {text}": what a dry run found that would make a real send fail.
  void warning(std::string_view text, std::source_location where = std::source_location::current());

  // The one line of a dry run that reached the gateway: "Dry run: reached {url} {route}; nothing
  // was sent", `route` being "directly" or "through host:port".
  void dry_run(std::string_view url, std::string_view route,
               std::source_location where = std::source_location::current());

  // Writes the end's lines, flushes standard output and ends the process with the end's status.
  // It does not wait for the runtime: after a missing-file stop or an unrecoverable failure its
  // workers are still running, and they end with the process.
  [[noreturn]] void end(const RunEnd& end);

 private:
  // Each line is one write with its line feed, so it is out before the next step begins.
  void line(std::string_view text, std::source_location where);

  platform::Console& console_;
};

// Sends an exception that escapes a thread, and std::terminate, to the unrecoverable end. Call
// first, before any thread starts.
void install_panic_handler();

}  // namespace smsotp

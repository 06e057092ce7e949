/*
 * Composes the program's lines and turns the end of a run into its last output and exit status.
 * Methods that report a step build their text and pass it to line(), which ends the process itself
 * when the console cannot be written. end_report() only maps an end to texts and a status; end()
 * and the terminate handler then write them through close_process(), which does not return.
 */
#include "main/report.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "gateway/exchange.h"
#include "gateway/failure_texts.h"
#include "gateway/status_text.h"

namespace smsotp {

namespace {

std::string diagnostic(const UnrecoverableFailure& failure) {
  std::string text = "thread '" + failure.thread + "' stopped at " + failure.where.file_name() +
                     ':' + std::to_string(failure.where.line()) + ':' +
                     std::to_string(failure.where.column()) + ":\n" + failure.message + '\n';
  if (!failure.backtrace.empty()) {
    text += "stack backtrace:\n" + failure.backtrace;
  } else {
    text += "note: run with `" + std::string(kBacktraceVariable) + "=1` to print a backtrace\n";
  }
  return text;
}

// After the standard-output line, if any: a failure to write standard error is ignored, as
// there is nowhere left to report it.
[[noreturn]] void close_process(const EndReport& report) {
  if (!report.error_text.empty()) platform::write_error_text(report.error_text);
  // _Exit flushes no stdio buffers and runs no destructors, so anything still buffered would be
  // lost without this call.
  std::fflush(stdout);
  std::_Exit(report.status);
}

[[noreturn]] void on_terminate() {
  std::string message = "unhandled exception";
  // This is null when std::terminate was called with no exception in flight, and the message then
  // stays as it is. An exception not derived from std::exception adds no detail either.
  if (const auto current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      message += ": ";
      message += e.what();
    } catch (...) {
    }
  }
  // A worker thread has no caller to hand its failure to, so it ends the process from here.
  close_process(end_report(unrecoverable_failure(std::move(message))));
}

}  // namespace

EndReport end_report(const RunEnd& end) {
  if (const auto* finished = std::get_if<Finished>(&end)) {
    // A default EndReport means no output line, no error text and status 0.
    if (!finished->transport_failure) return {};
    return {std::nullopt, "Error: " + gateway::detailed_text(*finished->transport_failure) + "\n",
            kExitTransportFailure};
  }
  if (const auto* missing = std::get_if<config::MissingFile>(&end)) {
    return {"Cannot locate the ini file " + missing->file + " - Exiting program.", {}, kExitNormal};
  }
  // The other two alternatives have returned above, so std::get finds the one it asks for.
  return {std::nullopt, diagnostic(std::get<UnrecoverableFailure>(end)), kExitUnrecoverable};
}

void Reporter::missing_keys(const std::vector<std::string>& keys, std::source_location where) {
  for (const std::string& key : keys) line(key + " not found", where);
}

bool Finished::cut_off() const {
  return transport_failure && gateway::timed_out(*transport_failure);
}

void Reporter::information(const std::vector<std::string>& lines, std::source_location where) {
  for (const std::string& text : lines) line(text, where);
}

void Reporter::number_prompt(std::source_location where) {
  line("Please enter the mobile number: ", where);
}

void Reporter::outcome(const gateway::SendOutcome& outcome, std::string_view recipient,
                       std::string_view text, std::source_location where) {
  if (!outcome) {
    line("Error sending request: " + gateway::one_line_text(outcome.error()), where);
  } else if (!gateway::is_success(outcome->status)) {
    line("Failed to send " + gateway::render_status(outcome->status), where);
  } else {
    line("Successfully sent " + std::string(recipient) + " the message: " + std::string(text),
         where);
  }
}

void Reporter::warning(std::string_view text, std::source_location where) {
  line("Warning: " + std::string(text), where);
}

void Reporter::dry_run(std::string_view url, std::string_view route, std::source_location where) {
  line("Dry run: reached " + std::string(url) + ' ' + std::string(route) + "; nothing was sent",
       where);
}

void Reporter::end(const RunEnd& end) {
  const EndReport report = end_report(end);
  // If this write fails, line() ends the process with status 101, and the status and error text of
  // `report` are never used.
  if (report.output_line) line(*report.output_line, std::source_location::current());
  close_process(report);
}

void Reporter::line(std::string_view text, std::source_location where) {
  if (auto written = console_.write_line(text); !written) {
    // The reporter is where failures end up, so its own cannot travel further: it ends the
    // process here, reported at the step that wrote the line.
    close_process(
        end_report(unrecoverable_failure("failed printing to stdout: " + written.error(), where)));
  }
}

void install_panic_handler() {
  std::set_terminate(on_terminate);
}

}  // namespace smsotp

#include <exception>

#include "main/command_line.h"
#include "main/diagnostics.h"
#include "main/leak_check.h"
#include "main/report.h"
#include "main/run_sequence.h"
#include "main/runtime.h"
#include "main/time_limit.h"
#include "main/usage.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/thread_name.h"

namespace {

// A trace ends with the reason the run ended, as standard error (or output) has it.
[[noreturn]] void end_traced(smsotp::Reporter& reporter, smsotp::trace::Trace& trace,
                             const smsotp::RunEnd& end) {
  const smsotp::EndReport report = smsotp::end_report(end);
  trace.close(report.error_text.empty() ? report.output_line.value_or("") : report.error_text);
  reporter.end(end);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace smsotp;
  platform::prepare_process();
  platform::set_current_thread_name("main");
  install_panic_handler();
  platform::Console console;
  Reporter reporter(console);

  // --help and --version are answered before anything else: no configuration, no runtime. An
  // unknown option ends the run before anything is read, drawn or sent.
  const auto command_line = parse_command_line(platform::command_line_arguments(argc, argv));
  if (command_line) reporter.set_mode({.fail = command_line->fail, .json = command_line->json});
  if (command_line && command_line->information) {
    reporter.information(
        *command_line->information == InformationRequest::kUsage ? usage_lines() : version_lines());
    reporter.end(Finished{});
  }
  if (!command_line) reporter.end(unrecoverable_failure(command_line.error()));

  const auto workers = worker_count_from_environment();
  if (!workers) reporter.end(unrecoverable_failure(workers.error()));
  const auto time_limit = time_limit_from_environment(command_line->timeout);
  if (!time_limit) reporter.end(unrecoverable_failure(time_limit.error()));
  auto diagnostics = diagnostics_from_environment(
      {.trace = command_line->trace, .dry_run = command_line->dry_run});
  if (!diagnostics) reporter.end(unrecoverable_failure(diagnostics.error()));
  std::optional<Runtime> runtime;
  try {
    runtime.emplace(*workers);
  } catch (const std::exception& e) {
    end_traced(reporter, diagnostics->trace,
               unrecoverable_failure(std::string("Failed building the Runtime: ") + e.what()));
  }

  const RunEnd end =
      run_sequence(runtime->context(), console, reporter, *command_line, *time_limit, *diagnostics);
  // Only a finished run waits for the workers; after the other ends they end with the process,
  // and so they do after a send cut off by its time limit, which may have left a name resolution
  // that never returns. Destroying the runtime also ends the name resolver's thread, which frees
  // its resolver state.
  if (const auto* finished = std::get_if<Finished>(&end); finished && !finished->cut_off()) {
    runtime.reset();
    check_leaks_before_exit();
  }
  end_traced(reporter, diagnostics->trace, end);
}

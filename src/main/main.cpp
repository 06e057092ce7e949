#include <exception>

#include "main/diagnostics.h"
#include "main/leak_check.h"
#include "main/report.h"
#include "main/run_sequence.h"
#include "main/runtime.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/thread_name.h"

int main(int argc, char** argv) {
  using namespace smsotp;
  platform::prepare_process();
  platform::set_current_thread_name("main");
  install_panic_handler();
  platform::Console console;
  Reporter reporter(console);

  const auto workers = worker_count_from_environment();
  if (!workers) reporter.end(unrecoverable_failure(workers.error()));
  auto diagnostics = diagnostics_from_environment();
  if (!diagnostics) reporter.end(unrecoverable_failure(diagnostics.error()));
  std::optional<Runtime> runtime;
  try {
    runtime.emplace(*workers);
  } catch (const std::exception& e) {
    reporter.end(unrecoverable_failure(std::string("Failed building the Runtime: ") + e.what()));
  }

  const std::vector<std::string> arguments = platform::command_line_arguments(argc, argv);
  const RunEnd end = run_sequence(runtime->context(), console, reporter, arguments, *diagnostics);
  // Only a finished run waits for the workers; after the other ends they end with the process.
  // Destroying the runtime also ends the name resolver's thread, which frees its resolver state.
  if (std::holds_alternative<Finished>(end)) {
    runtime.reset();
    check_leaks_before_exit();
  }
  reporter.end(end);
}

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "gateway/client_error.h"
#include "main/leak_check.h"
#include "main/run_sequence.h"
#include "main/runtime.h"
#include "platform/console.h"
#include "platform/thread_name.h"
#include "platform/unrecoverable.h"

int main(int argc, char** argv) {
  using namespace smsotp;
  platform::hold_standard_streams();
  // A closed pipe must surface as a write error, not kill the process.
  std::signal(SIGPIPE, SIG_IGN);
  platform::set_current_thread_name("main");
  platform::install_unrecoverable_handlers();

  const auto workers = worker_count_from_environment();
  if (!workers) platform::unrecoverable_failure(workers.error());
  std::optional<Runtime> runtime;
  try {
    runtime.emplace(*workers);
  } catch (const std::exception& e) {
    platform::unrecoverable_failure(std::string("Failed building the Runtime: ") + e.what());
  }

  platform::Console console;
  const std::vector<std::string> arguments(argv, argv + argc);
  const RunEnd end = run_sequence(runtime->context(), console, arguments);

  if (std::holds_alternative<StoppedForMissingFile>(end)) {
    // The workers are left running; they end with the process.
    std::fflush(stdout);
    std::_Exit(0);
  }
  runtime->shutdown();
  int status = 0;
  if (const auto& failure = std::get<Finished>(end).transport_failure) {
    platform::write_error_line("Error: " + gateway::detailed_text(*failure) + "\n");
    status = 1;
  }
  std::fflush(stdout);
  check_leaks_before_exit();
  std::_Exit(status);
}

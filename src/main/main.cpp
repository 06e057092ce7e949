#include <cstdio>
#include <cstdlib>
#include <exception>

#include "gateway/client_error.h"
#include "main/run_sequence.h"
#include "main/runtime.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/thread_name.h"
#include "platform/unrecoverable.h"

int main(int argc, char** argv) {
  using namespace smsotp;
  platform::prepare_process();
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
  const std::vector<std::string> arguments = platform::command_line_arguments(argc, argv);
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
  std::_Exit(status);
}

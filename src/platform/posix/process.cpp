#include "platform/process.h"

#include <csignal>

#include "platform/console.h"

namespace smsotp::platform {

void prepare_process() {
  hold_standard_streams();
  std::signal(SIGPIPE, SIG_IGN);
}

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace smsotp::platform

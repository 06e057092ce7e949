#include "platform/process.h"

#include <unistd.h>

#include <csignal>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/console.h"

namespace smsotp::platform {

void prepare_process() {
  hold_standard_streams();
  std::signal(SIGPIPE, SIG_IGN);
#ifdef __GLIBC__
  // The threads of a run take turns rather than allocate side by side, so one heap serves them
  // all: an arena per thread would grow in small steps, one mprotect call each, through the TLS
  // handshake.
  mallopt(M_ARENA_MAX, 1);
#endif
}

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::uint64_t process_id() {
  return static_cast<std::uint64_t>(::getpid());
}

}  // namespace smsotp::platform

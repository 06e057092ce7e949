/*
 * Sets SIGPIPE to ignored process-wide, so writing to a closed socket returns EPIPE.
 */
#include "tools/sandbox/platform/process_setup.h"

#include <csignal>

namespace smsotp::sandbox {

void prepare_standard_streams() {}

void ignore_broken_pipes() {
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace smsotp::sandbox

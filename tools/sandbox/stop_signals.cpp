/*
 * Waits once for an interrupt or termination signal and then stops the io_context.
 */
#include "tools/sandbox/stop_signals.h"

#include <csignal>

namespace smsotp::sandbox {

StopSignals::StopSignals(boost::asio::io_context& io) : signals_(io, SIGINT, SIGTERM) {
  signals_.async_wait([&io](const boost::system::error_code&, int) { io.stop(); });
}

}  // namespace smsotp::sandbox

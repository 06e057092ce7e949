#pragma once
// What stops the sandbox: Ctrl-C, and SIGTERM where the system sends it. On Windows the C runtime
// turns the console's Ctrl-C into SIGINT, so one wait serves both systems.

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

namespace smsotp::sandbox {

class StopSignals {
 public:
  // Stops `io` at the first of the signals, which then no longer end the process.
  explicit StopSignals(boost::asio::io_context& io);

 private:
  boost::asio::signal_set signals_;
};

}  // namespace smsotp::sandbox

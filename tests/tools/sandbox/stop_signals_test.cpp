// Ctrl-C stops the serving loop instead of ending the process: on Windows the C runtime hands the
// console's Ctrl-C to the SIGINT handler, which a raised SIGINT reaches the same way (a Ctrl-C
// itself cannot be sent to a test under Wine).
#include "tools/sandbox/stop_signals.h"

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <csignal>

namespace smsotp::sandbox {
namespace {

TEST(StopSignals, CtrlCStopsTheLoopAndLeavesTheProcess) {
  boost::asio::io_context io(1);
  const StopSignals stop(io);
  // What keeps the loop running, as the listening socket does.
  boost::asio::steady_timer busy(io, std::chrono::seconds(60));
  bool timer_ran_out = false;
  busy.async_wait([&](const boost::system::error_code& error) { timer_ran_out = !error; });
  boost::asio::post(io, [] { std::raise(SIGINT); });
  const auto start = std::chrono::steady_clock::now();
  io.run();
  EXPECT_FALSE(timer_ran_out);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

}  // namespace
}  // namespace smsotp::sandbox

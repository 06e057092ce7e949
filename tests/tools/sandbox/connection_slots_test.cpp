// Connections beyond the limit wait for one to go, rather than take the process's last
// descriptors.
#include "tools/sandbox/connection_slots.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <optional>
#include <vector>

namespace smsotp::sandbox {
namespace {

namespace asio = boost::asio;

TEST(ConnectionSlots, ATakeBeyondTheLimitWaitsForASlotToComeBack) {
  // The context runs on this thread only when told to, so the spawned coroutines make no progress
  // between the two timed runs.
  asio::io_context io;
  ConnectionSlots slots(io.get_executor(), 2);
  std::vector<ConnectionSlots::Slot> held;
  int taken = 0;
  // The coroutines reach `held`, `taken` and `slots` through the closure, not their own frames, so
  // the lambda must be a named local that outlives them.
  const auto take = [&]() -> asio::awaitable<void> {
    held.push_back(co_await slots.take());
    ++taken;
  };
  for (int i = 0; i < 3; ++i) asio::co_spawn(io, take(), asio::detached);
  io.run_for(std::chrono::milliseconds(50));
  // Two of the three takes finish and the third stays suspended inside `take`, so it has neither
  // stored a slot nor counted itself.
  EXPECT_EQ(taken, 2);
  EXPECT_TRUE(slots.full());

  // A run that ended for lack of work leaves the context stopped, and the next run would then
  // return at once without resuming the waiter.
  io.restart();
  held.erase(held.begin());
  io.run_for(std::chrono::milliseconds(50));
  EXPECT_EQ(taken, 3) << "the waiting one got the slot that came back";
  // One slot was left after the erase and the waiter took the other: 2 - 1 + 1 = 2, so the limit
  // still holds.
  EXPECT_EQ(slots.taken(), 2u);

  ConnectionSlots unlimited(io.get_executor(), std::nullopt);
  EXPECT_FALSE(unlimited.full());
}

}  // namespace
}  // namespace smsotp::sandbox

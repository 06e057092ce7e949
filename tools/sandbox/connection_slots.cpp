#include "tools/sandbox/connection_slots.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace smsotp::sandbox {

struct ConnectionSlots::Slot::State {
  std::size_t taken = 0;
  std::optional<std::size_t> limit;
  boost::asio::steady_timer freed;  // waited on while full; cancelled when a slot comes back
};

ConnectionSlots::ConnectionSlots(const boost::asio::any_io_executor& executor,
                                 std::optional<std::size_t> limit)
    : state_(std::make_shared<Slot::State>(
          Slot::State{.limit = limit, .freed = boost::asio::steady_timer(executor)})) {}

ConnectionSlots::Slot& ConnectionSlots::Slot::operator=(Slot&& other) noexcept {
  if (this != &other) {
    give_back();
    state_ = std::move(other.state_);
  }
  return *this;
}

ConnectionSlots::Slot::~Slot() {
  give_back();
}

void ConnectionSlots::Slot::give_back() {
  if (!state_) return;
  --state_->taken;
  state_->freed.cancel();
  state_.reset();
}

boost::asio::awaitable<ConnectionSlots::Slot> ConnectionSlots::take() {
  while (full()) {
    state_->freed.expires_at(boost::asio::steady_timer::time_point::max());
    co_await state_->freed.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
  }
  ++state_->taken;
  co_return Slot(state_);
}

std::size_t ConnectionSlots::taken() const {
  return state_->taken;
}

bool ConnectionSlots::full() const {
  return state_->limit && state_->taken >= *state_->limit;
}

}  // namespace smsotp::sandbox

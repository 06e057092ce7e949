#pragma once
// The connections being served, counted so that the process never runs out of descriptors: at
// the limit, the server stops accepting until one closes, and clients wait in the listen
// backlog. Descriptors are more than sockets: the system's resolver, a TLS library or a
// sanitizer's runtime may need one at any time, and finding none they fail in ways that have
// nothing to do with the client at hand.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstddef>
#include <memory>
#include <optional>

namespace smsotp::sandbox {

// Not thread-safe: the server runs on one thread.
class ConnectionSlots {
 public:
  // `limit` nullopt: no limit.
  ConnectionSlots(const boost::asio::any_io_executor& executor, std::optional<std::size_t> limit);

  // One connection's place, given back when it goes.
  class Slot {
   public:
    Slot(Slot&& other) noexcept = default;
    Slot& operator=(Slot&& other) noexcept;
    ~Slot();

   private:
    friend class ConnectionSlots;
    struct State;
    explicit Slot(std::shared_ptr<State> state) : state_(std::move(state)) {}
    void give_back();

    std::shared_ptr<State> state_;
  };

  // A slot, at once when one is free, else once a connection has gone.
  boost::asio::awaitable<Slot> take();

  std::size_t taken() const;
  // Whether take() would wait now.
  bool full() const;

 private:
  std::shared_ptr<Slot::State> state_;
};

}  // namespace smsotp::sandbox

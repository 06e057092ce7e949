#pragma once
// A relay on loopback that holds every byte for a fixed time in each direction before passing
// it on, so that a loopback server looks as far away as a real one: 25 ms each way makes a link
// with 50 ms of round-trip time. Bytes keep their order; an end of stream is passed on after the
// same delay.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace smsotp::bench {

class DelayingRelay {
 public:
  // Listens on 127.0.0.1 and connects each client to 127.0.0.1:`target_port`.
  DelayingRelay(std::uint16_t target_port, std::chrono::milliseconds one_way_delay);
  ~DelayingRelay();
  DelayingRelay(const DelayingRelay&) = delete;
  DelayingRelay& operator=(const DelayingRelay&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  void accept_loop();

  std::uint16_t target_port_;
  std::chrono::milliseconds delay_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<std::thread> pipes_;  // two per connection, one for each direction
  std::thread acceptor_;
};

}  // namespace smsotp::bench

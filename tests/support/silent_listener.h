#pragma once
// A loopback port that takes connections and never answers: the kernel completes each connection
// on a listening socket that never accepts, and takes in what the client sends.

#include <cstdint>

namespace smsotp::testing {

class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  int socket_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace smsotp::testing

#pragma once
// What every TLS connection of one client shares: the protocol versions (TLS 1.0 to 1.2, no
// client certificate, no ALPN) and the trust that servers' certificates are checked against.
// A client that only speaks plain HTTP never needs more than create(): the costly part of the
// set-up waits for prepare(), which the first TLS connection calls.

#include <memory>
#include <string>

#include "common/result.h"

namespace smsotp::gateway::tls {

class Context {
 public:
  // Fails with a description when the TLS library refuses the client's settings; a backend that
  // leaves all of its set-up to prepare() never fails here.
  static Result<std::unique_ptr<Context>, std::string> create();

  // Completes the set-up before a connection's first handshake; fails with a description when
  // the TLS library or the trust cannot be set up. Connections of one client run one after
  // another, so this is never called concurrently.
  Result<void, std::string> prepare();

  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // The backend's own state, defined next to the backend.
  struct State;
  State& state() const { return *state_; }

 private:
  explicit Context(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace smsotp::gateway::tls

#pragma once
// What every TLS connection of one client shares: the protocol versions (TLS 1.0 to 1.3, no
// client certificate, no ALPN) and the trust that servers' certificates are checked against.
// The context hands out the connections, handshake done. It is complete once created and never
// changes after, so a failure to set up TLS is known before any connection is made.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <memory>
#include <string>

#include "common/result.h"
#include "gateway/tls/handshake_failure.h"
#include "gateway/tls/peer_name.h"
#include "gateway/tls/peer_report.h"
#include "gateway/tls/stream.h"

namespace smsotp::gateway::tls {

// The TLS library in use and its version, as one text.
std::string library_text();

// The hooks of the backend chosen at build time (backend.h, read only inside tls/).
class ContextHooks;

class Context {
 public:
  // Sets up the TLS library and the trust; fails with the backend's description when either
  // cannot be set up.
  static Result<std::unique_ptr<Context>, std::string> create();
  explicit Context(std::unique_ptr<ContextHooks> hooks);

  // TLS over `next`: the handshake with a server that `peer` names and the check of its
  // certificate. Connections of one client run
  // one after another, so these are never called concurrently. When `report` is given, it is
  // filled with what the handshake showed of the server, whether the handshake succeeded or not.
  boost::asio::awaitable<Result<Stream, HandshakeFailure>> connect(
      boost::asio::ip::tcp::socket next, PeerName peer, PeerReport* report = nullptr);
  // A connection through a tunnel inside another TLS connection (a proxy reached over TLS).
  boost::asio::awaitable<Result<Stream, HandshakeFailure>> connect(Stream next, PeerName peer,
                                                                   PeerReport* report = nullptr);

  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

 private:
  template <class Next>
  boost::asio::awaitable<Result<Stream, HandshakeFailure>> handshake_over(Next next, PeerName peer,
                                                                          PeerReport* report);

  std::unique_ptr<ContextHooks> hooks_;
};

}  // namespace smsotp::gateway::tls

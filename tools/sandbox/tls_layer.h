#pragma once
// TLS around each connection of a sandbox that serves https. Which library provides it, and
// whether any does, is the platform's affair (tools/sandbox/platform/https.h).

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <memory>

#include "tools/sandbox/server.h"

namespace smsotp::sandbox {

class TlsLayer {
 public:
  virtual ~TlsLayer() = default;

  // Serves one accepted connection: the handshake within the handshake timeout, then its requests
  // (serve_requests.h), then the closing exchange.
  virtual boost::asio::awaitable<void> serve(boost::asio::ip::tcp::socket socket,
                                             std::shared_ptr<Server::Shared> shared) const = 0;
};

}  // namespace smsotp::sandbox

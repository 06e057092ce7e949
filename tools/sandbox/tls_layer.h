#pragma once
// TLS around each connection of a sandbox that serves https. Which library provides it, and
// whether any does, is the platform's affair (tools/sandbox/platform/https.h).

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <string>

#include "common/result.h"
#include "tools/sandbox/connection.h"

namespace smsotp::sandbox {

class TlsLayer {
 public:
  virtual ~TlsLayer() = default;

  // The handshake on an accepted socket, within `timeout`; the connection once it is done, or the
  // library's text of why it failed. The connection's closing exchange is held to `timeout` too.
  virtual boost::asio::awaitable<Result<Connection, std::string>> accept(
      boost::asio::ip::tcp::socket socket, std::chrono::steady_clock::duration timeout) const = 0;
};

}  // namespace smsotp::sandbox

#pragma once
// What a connection is made of, read only by what makes connections: the server for plain TCP
// (connection.cpp) and a TLS layer (platform/<os>/https.cpp). The server itself sees
// connection.h and tls_layer.h.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/buffer.hpp>
#include <chrono>
#include <cstddef>
#include <utility>

#include "tools/sandbox/connection.h"

namespace smsotp::sandbox {

class ConnectionHooks {
 public:
  virtual ~ConnectionHooks() = default;
  virtual Connection::executor_type executor() = 0;
  virtual void expires_after(std::chrono::steady_clock::duration after) = 0;
  virtual void read(boost::asio::mutable_buffer into, Connection::TransferHandler handler) = 0;
  virtual void write(const Connection::WriteBuffers& from, Connection::TransferHandler handler) = 0;
  // Never fails: a peer that is gone by then has nothing more to be told.
  virtual boost::asio::awaitable<void> close() = 0;
};

// `handler` as a plain handler that runs on the executor of the stream it is given to, which is
// the connection's own: Boost 1.81's beast::basic_stream cannot post to the executor an
// any_completion_handler names.
inline auto on_stream_executor(Connection::TransferHandler handler) {
  return [handler = std::move(handler)](boost::system::error_code error, std::size_t size) mutable {
    std::move(handler)(error, size);
  };
}

}  // namespace smsotp::sandbox

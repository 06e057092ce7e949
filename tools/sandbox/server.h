#pragma once
// The listening socket and its connections, plain or TLS, all on the one thread that runs the
// io_context, so the message store needs no lock.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "common/result.h"
#include "tools/sandbox/defaults.h"
#include "tools/sandbox/message_store.h"
#include "tools/sandbox/router.h"

namespace smsotp::sandbox {

class TlsLayer;  // tools/sandbox/tls_layer.h

using LogWriter = std::function<void(std::string_view line)>;

struct ServerSettings {
  Behaviour behaviour;
  StoreLimits limits;
  // A connection closes when a request takes this long to arrive or a response to be taken.
  std::chrono::steady_clock::duration idle_timeout = defaults::kIdleTimeout;
  std::chrono::steady_clock::duration handshake_timeout = defaults::kHandshakeTimeout;
  // A new page is built only while the pages that clients have not taken yet hold less than this
  // (see PendingAnswers). One page is at most 8 MiB and a message more.
  std::size_t answer_budget = std::size_t{16} << 20;
};

struct Logger {
  LogWriter write;  // must not block on the reader
  std::function<std::uint64_t()> dropped;
};

class Server {
 public:
  // `tls` null: plain HTTP.
  Server(boost::asio::io_context& io, ServerSettings settings, std::shared_ptr<const TlsLayer> tls,
         Logger log);

  // Binds and listens; fails with a description that names the endpoint.
  Result<boost::asio::ip::tcp::endpoint, std::string> listen(
      const boost::asio::ip::tcp::endpoint& endpoint);

  // The behaviour's base URL is only known once the port is; call before start().
  void set_base_url(std::string base_url, std::uint16_t port) {
    shared_->settings.behaviour.base_url = std::move(base_url);
    shared_->settings.behaviour.port = port;
  }

  // Accepts connections until the io_context stops.
  void start();

  struct Shared {
    ServerSettings settings;
    MessageStore store;
    PendingAnswers answers;
    std::shared_ptr<const TlsLayer> tls;
    Logger log;
  };

 private:
  boost::asio::io_context& io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace smsotp::sandbox

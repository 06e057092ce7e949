#pragma once
// The listening socket and its connections, plain or TLS, all on the one thread that runs the
// io_context, so the message store needs no lock.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "tools/sandbox/defaults.h"
#include "tools/sandbox/message_store.h"
#include "tools/sandbox/router.h"

namespace smsotp::sandbox {

class TlsLayer;  // tools/sandbox/tls_layer.h

using LogWriter = std::function<void(std::string_view line)>;

struct ServerSettings {
  // Its base URL, port and scheme are the server's to fill in.
  Behaviour behaviour;
  StoreLimits limits;
  // A connection closes when a request takes this long to arrive or a response to be taken.
  std::chrono::steady_clock::duration idle_timeout = defaults::kIdleTimeout;
  std::chrono::steady_clock::duration handshake_timeout = defaults::kHandshakeTimeout;
  // A new page is built only while the pages that clients have not taken yet hold less than this
  // (see PendingAnswers). One page is at most 8 MiB and a message more.
  std::size_t answer_budget = std::size_t{16} << 20;
  // A request body is taken in only while the bodies under way come to at most this (see
  // UploadBudget).
  std::size_t upload_budget = std::size_t{16} << 20;
};

struct Logger {
  LogWriter write;  // must not block on the reader
  std::function<std::uint64_t()> dropped;
};

class Server {
 public:
  // Listens on `endpoint` and accepts connections, serving them on `io`'s thread while it runs;
  // `tls` null serves plain HTTP. Fails with a description that names the endpoint.
  static Result<Server, std::string> start(boost::asio::io_context& io,
                                           const boost::asio::ip::tcp::endpoint& endpoint,
                                           ServerSettings settings,
                                           std::shared_ptr<const TlsLayer> tls, Logger log);

  // Stops accepting; connections already open are served while `io` runs.
  ~Server();
  Server(Server&& other) noexcept = default;
  Server& operator=(Server&& other) = delete;

  // "http://127.0.0.1:8025", as clients are to name it.
  const std::string& base_url() const { return base_url_; }

 private:
  Server(std::shared_ptr<boost::asio::ip::tcp::acceptor> acceptor, std::string base_url)
      : acceptor_(std::move(acceptor)), base_url_(std::move(base_url)) {}

  std::shared_ptr<boost::asio::ip::tcp::acceptor> acceptor_;
  std::string base_url_;
};

}  // namespace smsotp::sandbox

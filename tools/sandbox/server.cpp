#include "tools/sandbox/server.h"

#include <fmt/format.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/system/errc.hpp>
#include <chrono>
#include <exception>

#include "tools/sandbox/serve_requests.h"
#include "tools/sandbox/tls_layer.h"

namespace smsotp::sandbox {

namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::ip::tcp;

namespace {

// Pauses accepting when the process is out of descriptors, instead of retrying at full speed
// while no connection closes.
constexpr auto kAcceptBackoff = std::chrono::milliseconds(100);

asio::awaitable<void> serve_plain(tcp::socket socket, std::shared_ptr<Server::Shared> shared) {
  beast::tcp_stream stream(std::move(socket));
  co_await serve_requests(stream, shared);
  boost::system::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

asio::awaitable<void> accept_loop(tcp::acceptor& acceptor, std::shared_ptr<Server::Shared> shared) {
  asio::steady_timer pause(acceptor.get_executor());
  bool paused = false;
  for (;;) {
    auto [error, socket] = co_await acceptor.async_accept(kAwaitTuple);
    if (error == asio::error::operation_aborted) co_return;
    if (error == asio::error::no_descriptors ||
        error == boost::system::errc::too_many_files_open_in_system) {
      if (!paused) {
        shared->log.write(fmt::format("{} cannot accept connections: {}; retrying every {} ms",
                                      now_text(), error.message(), kAcceptBackoff.count()));
      }
      paused = true;
      pause.expires_after(kAcceptBackoff);
      co_await pause.async_wait(kAwaitTuple);
      continue;
    }
    if (error) continue;
    paused = false;
    // A fixed send buffer, rather than one the system grows up to megabytes: a client that
    // does not read then holds little of its answer in the kernel either, and writing to it
    // costs the serving thread little. It holds a small answer whole.
    boost::system::error_code ignored;
    socket.set_option(tcp::socket::send_buffer_size(static_cast<int>(kSmallAnswerBytes)), ignored);
    // One connection's fault ends that connection, never the server.
    const auto report = [shared](const std::exception_ptr& fault) {
      if (!fault) return;
      try {
        std::rethrow_exception(fault);
      } catch (const std::exception& error) {
        shared->log.write(fmt::format("{} connection failed: {}", now_text(), error.what()));
      }
    };
    const auto executor = acceptor.get_executor();
    if (shared->tls) {
      asio::co_spawn(executor, shared->tls->serve(std::move(socket), shared), report);
    } else {
      asio::co_spawn(executor, serve_plain(std::move(socket), shared), report);
    }
  }
}

}  // namespace

Server::Server(asio::io_context& io, ServerSettings settings, std::shared_ptr<const TlsLayer> tls,
               Logger log)
    : io_(io), acceptor_(io) {
  const StoreLimits limits = settings.limits;
  const std::size_t answer_budget = settings.answer_budget;
  shared_ = std::make_shared<Shared>(Shared{std::move(settings), MessageStore(limits),
                                            PendingAnswers(answer_budget), std::move(tls),
                                            std::move(log)});
}

Result<tcp::endpoint, std::string> Server::listen(const tcp::endpoint& endpoint) {
  boost::system::error_code error;
  const auto fail = [&] {
    const auto address = endpoint.address().to_string();
    const auto host = endpoint.address().is_v6() ? "[" + address + "]" : address;
    return failure(
        fmt::format("cannot listen on {}:{}: {}", host, endpoint.port(), error.message()));
  };
  if (acceptor_.open(endpoint.protocol(), error)) return fail();
  if (acceptor_.set_option(tcp::acceptor::reuse_address(true), error)) return fail();
  if (acceptor_.bind(endpoint, error)) return fail();
  if (acceptor_.listen(asio::socket_base::max_listen_connections, error)) return fail();
  const auto bound = acceptor_.local_endpoint(error);
  if (error) return fail();
  return bound;
}

void Server::start() {
  asio::co_spawn(io_, accept_loop(acceptor_, shared_), asio::detached);
}

}  // namespace smsotp::sandbox

#include "tools/sandbox/server.h"

#include <fmt/format.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/system/errc.hpp>
#include <chrono>
#include <exception>

#include "tools/sandbox/views.h"

namespace smsotp::sandbox {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;

namespace {

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

std::string now_text() {
  return utc_timestamp(std::chrono::system_clock::now());
}

// Pauses accepting when the process is out of descriptors, instead of retrying at full speed
// while no connection closes.
constexpr auto kAcceptBackoff = std::chrono::milliseconds(100);

template <class Stream>
asio::awaitable<void> serve_requests(Stream& stream, std::shared_ptr<Server::Shared> shared) {
  beast::flat_buffer buffer;
  const auto idle = shared->settings.idle_timeout;
  for (;;) {
    http::request_parser<http::string_body> parser;
    parser.body_limit(kBodyLimit);
    beast::get_lowest_layer(stream).expires_after(idle);
    const auto [read_error, read_size] = co_await http::async_read(stream, buffer, parser, kTuple);
    // A client that goes without starting another request is done, whether it closed the
    // connection in an orderly way or not; one that stalls is cut off.
    if (read_error && (!parser.got_some() || read_error == beast::error::timeout)) co_return;
    if (read_error) {
      shared->log.write(fmt::format("{} unreadable request: {}", now_text(), read_error.message()));
      Response response = bad_request(fmt::format("unreadable request: {}", read_error.message()));
      response.keep_alive(false);
      co_await http::async_write(stream, response, kTuple);
      co_return;
    }
    Handled handled;
    {
      // Only the answer stays while the client takes it, not the request it answers.
      const Request request = parser.release();
      handled = handle_request(request, shared->settings.behaviour, shared->store, shared->answers,
                               std::chrono::system_clock::now(),
                               {.dropped_log_lines = shared->log.dropped()});
      handled.response.keep_alive(request.keep_alive());
    }
    buffer.shrink_to_fit();
    for (const auto& line : handled.log) shared->log.write(line);
    beast::get_lowest_layer(stream).expires_after(idle);
    const auto [write_error, write_size] =
        co_await http::async_write(stream, handled.response, kTuple);
    if (write_error || !handled.response.keep_alive()) co_return;
  }
}

asio::awaitable<void> serve_plain(tcp::socket socket, std::shared_ptr<Server::Shared> shared) {
  beast::tcp_stream stream(std::move(socket));
  co_await serve_requests(stream, shared);
  boost::system::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

asio::awaitable<void> serve_tls(tcp::socket socket, std::shared_ptr<Server::Shared> shared) {
  asio::ssl::stream<beast::tcp_stream> stream(beast::tcp_stream(std::move(socket)), *shared->tls);
  stream.next_layer().expires_after(shared->settings.handshake_timeout);
  const auto [handshake_error] =
      co_await stream.async_handshake(asio::ssl::stream_base::server, kTuple);
  if (handshake_error) {
    shared->log.write(
        fmt::format("{} TLS handshake failed: {}", now_text(), handshake_error.message()));
    co_return;
  }
  co_await serve_requests(stream, shared);
  // A peer that never answers the close_notify is not waited for long.
  stream.next_layer().expires_after(shared->settings.handshake_timeout);
  co_await stream.async_shutdown(kTuple);
}

asio::awaitable<void> accept_loop(tcp::acceptor& acceptor, std::shared_ptr<Server::Shared> shared) {
  asio::steady_timer pause(acceptor.get_executor());
  bool paused = false;
  for (;;) {
    auto [error, socket] = co_await acceptor.async_accept(kTuple);
    if (error == asio::error::operation_aborted) co_return;
    if (error == asio::error::no_descriptors ||
        error == boost::system::errc::too_many_files_open_in_system) {
      if (!paused) {
        shared->log.write(fmt::format("{} cannot accept connections: {}; retrying every {} ms",
                                      now_text(), error.message(), kAcceptBackoff.count()));
      }
      paused = true;
      pause.expires_after(kAcceptBackoff);
      co_await pause.async_wait(kTuple);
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
      asio::co_spawn(executor, serve_tls(std::move(socket), shared), report);
    } else {
      asio::co_spawn(executor, serve_plain(std::move(socket), shared), report);
    }
  }
}

}  // namespace

Server::Server(asio::io_context& io, ServerSettings settings,
               std::shared_ptr<asio::ssl::context> tls, Logger log)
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

/*
 * Opens a listening socket and serves what arrives on it with coroutines on the caller's
 * io_context. Starting binds the socket, builds the shared state and spawns the accept loop; the
 * loop takes a slot, accepts a socket and spawns one coroutine for that connection, which does the
 * TLS handshake if there is a layer and then serves requests. The state and the TLS layer are held
 * through shared pointers, so open connections can outlive the Server object. Destroying that
 * object closes the acceptor, which is how the loop learns to end.
 */
#include "tools/sandbox/server.h"

#include <fmt/format.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/system/errc.hpp>
#include <chrono>
#include <exception>
#include <optional>

#include "tools/sandbox/connection_slots.h"
#include "tools/sandbox/platform/descriptors.h"
#include "tools/sandbox/serve_requests.h"
#include "tools/sandbox/tls_layer.h"

namespace smsotp::sandbox {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// Pauses accepting when the system is out of descriptors all the same (other processes took
// them), instead of retrying at full speed while no connection closes.
constexpr auto kAcceptBackoff = std::chrono::milliseconds(100);

// Descriptors kept free beyond those that connections take (see ConnectionSlots).
constexpr std::size_t kSpareDescriptors = 16;

// `slot` is held until the connection goes.
asio::awaitable<void> serve_connection(tcp::socket socket, std::shared_ptr<ServerState> state,
                                       std::shared_ptr<const TlsLayer> tls,
                                       [[maybe_unused]] ConnectionSlots::Slot slot) {
  std::optional<Connection> connection;
  if (!tls) {
    connection.emplace(Connection::plain(std::move(socket)));
  } else {
    // The handshake runs in the connection's own coroutine, so a slow client does not hold up the
    // accept loop.
    auto secured = co_await tls->accept(std::move(socket), state->settings.handshake_timeout);
    if (!secured) {
      state->log.write(fmt::format("{} TLS handshake failed: {}", now_text(), secured.error()));
      // Leaving destroys the slot as well, so a failed handshake makes room for another client.
      co_return;
    }
    connection.emplace(std::move(*secured));
  }
  co_await serve_requests(*connection, *state);
  co_await connection->close();
}

// The parameters are taken by value because the coroutine goes on after start() has returned, when
// references to its locals would dangle.
asio::awaitable<void> accept_loop(std::shared_ptr<tcp::acceptor> acceptor,
                                  std::shared_ptr<ServerState> state,
                                  std::shared_ptr<const TlsLayer> tls, ConnectionSlots slots) {
  asio::steady_timer pause(acceptor->get_executor());
  bool paused = false;
  bool told_limit = false;  // once is enough: it stays what it is
  for (;;) {
    if (slots.full() && !told_limit) {
      state->log.write(fmt::format(
          "{} {} connections open, as many as the descriptor limit allows; others wait their turn",
          now_text(), slots.taken()));
      told_limit = true;
    }
    // Taken before the accept, so that a client over the limit waits in the system's queue without
    // using a descriptor here.
    ConnectionSlots::Slot slot = co_await slots.take();
    auto [error, socket] = co_await acceptor->async_accept(kAwaitTuple);
    // Closing the acceptor ends a pending accept with an error. This test must come before the
    // ones below, whose continue would go on trying a closed acceptor.
    if (!acceptor->is_open()) co_return;
    if (error == asio::error::no_descriptors ||
        error == boost::system::errc::too_many_files_open_in_system) {
      // One line for a whole run of failures, rather than about ten a second; the flag is cleared
      // by the next accept that succeeds.
      if (!paused) {
        state->log.write(fmt::format("{} cannot accept connections: {}; retrying every {} ms",
                                     now_text(), error.message(), kAcceptBackoff.count()));
      }
      paused = true;
      pause.expires_after(kAcceptBackoff);
      co_await pause.async_wait(kAwaitTuple);
      continue;
    }
    // Other errors, such as a client that gave up while it was queued, concern one connection
    // only; its slot is returned and the loop goes on.
    if (error) continue;
    paused = false;
    // A fixed send buffer, rather than one the system grows up to megabytes: a client that
    // does not read then holds little of its answer in the kernel either, and writing to it
    // costs the serving thread little. It holds a small answer whole.
    boost::system::error_code ignored;
    socket.set_option(tcp::socket::send_buffer_size(static_cast<int>(kSmallAnswerBytes)), ignored);
    // One connection's fault ends that connection, never the server.
    const auto report = [state](const std::exception_ptr& fault) {
      // The handler is also called when the coroutine ends normally, with a null pointer.
      if (!fault) return;
      try {
        std::rethrow_exception(fault);
      } catch (const std::exception& error) {
        state->log.write(fmt::format("{} connection failed: {}", now_text(), error.what()));
      }
    };
    // Spawned and not awaited, so the next accept can start at once. The slot moves along, which
    // ties it to the life of the connection.
    asio::co_spawn(acceptor->get_executor(),
                   serve_connection(std::move(socket), state, tls, std::move(slot)), report);
  }
}

// "127.0.0.1:8025", "[::1]:8025".
std::string authority(const tcp::endpoint& endpoint) {
  // An IPv6 address has colons of its own, so it needs brackets to keep the port apart.
  const auto address = endpoint.address().to_string();
  return endpoint.address().is_v6() ? fmt::format("[{}]:{}", address, endpoint.port())
                                    : fmt::format("{}:{}", address, endpoint.port());
}

}  // namespace

Result<Server, std::string> Server::start(asio::io_context& io, const tcp::endpoint& endpoint,
                                          ServerSettings settings,
                                          std::shared_ptr<const TlsLayer> tls, Logger log) {
  auto acceptor = std::make_shared<tcp::acceptor>(io);
  boost::system::error_code error;
  // Reads error at the time of the call, so one lambda reports whichever step has just failed.
  const auto fail = [&] {
    return failure(fmt::format("cannot listen on {}: {}", authority(endpoint), error.message()));
  };
  if (acceptor->open(endpoint.protocol(), error)) return fail();
  // Has to be set before the bind. On POSIX systems it lets a restarted server take its port while
  // old connections are still in TIME_WAIT.
  if (acceptor->set_option(tcp::acceptor::reuse_address(true), error)) return fail();
  if (acceptor->bind(endpoint, error)) return fail();
  if (acceptor->listen(asio::socket_base::max_listen_connections, error)) return fail();
  // Asked of the socket because port 0 in endpoint lets the system choose; the base URL must carry
  // the port that was chosen.
  const auto bound = acceptor->local_endpoint(error);
  if (error) return fail();

  std::string base_url = fmt::format("{}://{}", tls ? "https" : "http", authority(bound));
  settings.behaviour.https = tls != nullptr;
  settings.behaviour.port = bound.port();
  settings.behaviour.base_url = base_url;
  // Copied out first: the braced list below is evaluated in order, and its first element moves
  // settings away.
  const StoreLimits limits = settings.limits;
  const std::size_t answer_budget = settings.answer_budget;
  const std::size_t upload_budget = settings.upload_budget;
  auto state = std::make_shared<ServerState>(
      ServerState{std::move(settings), MessageStore(limits), PendingAnswers(answer_budget),
                  UploadBudget(upload_budget), std::move(log)});
  std::optional<std::size_t> most_connections;
  if (const auto free = free_descriptors()) {
    // With 100 descriptors free, 84 connections are allowed. With 16 or fewer one is still
    // allowed, and the test keeps the unsigned subtraction from wrapping.
    most_connections = *free > kSpareDescriptors ? *free - kSpareDescriptors : 1;
  }
  asio::co_spawn(io,
                 accept_loop(acceptor, std::move(state), std::move(tls),
                             ConnectionSlots(io.get_executor(), most_connections)),
                 asio::detached);
  return Server(std::move(acceptor), std::move(base_url));
}

Server::~Server() {
  // A Server that was moved from holds no acceptor and has nothing to close.
  if (!acceptor_) return;
  boost::system::error_code ignored;
  acceptor_->close(ignored);
}

}  // namespace smsotp::sandbox

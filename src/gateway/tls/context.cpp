#include "gateway/tls/context.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "gateway/tls/backend.h"

namespace smsotp::gateway::tls {

namespace asio = boost::asio;
using boost::system::error_code;

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

Result<std::unique_ptr<Context>, std::string> Context::create() {
  auto hooks = make_context_hooks();
  if (!hooks) return failure(std::move(hooks).error());
  return std::make_unique<Context>(std::move(*hooks));
}

std::string library_text() {
  return backend_library();
}

Context::Context(std::unique_ptr<ContextHooks> hooks) : hooks_(std::move(hooks)) {}
Context::~Context() = default;

asio::awaitable<Result<Stream, HandshakeFailure>> Context::connect(asio::ip::tcp::socket next,
                                                                   PeerName peer,
                                                                   PeerReport* report) {
  return handshake_over(std::move(next), std::move(peer), report);
}

asio::awaitable<Result<Stream, HandshakeFailure>> Context::connect(Stream next, PeerName peer,
                                                                   PeerReport* report) {
  return handshake_over(std::move(next), std::move(peer), report);
}

template <class Next>
asio::awaitable<Result<Stream, HandshakeFailure>> Context::handshake_over(Next next, PeerName peer,
                                                                          PeerReport* report) {
  std::unique_ptr<StreamHooks> stream = hooks_->open_stream(std::move(next));
  auto [error] = co_await asio::async_initiate<decltype(kTuple), void(error_code)>(
      [&](auto handler) { stream->handshake(peer, std::move(handler)); }, kTuple);
  if (report != nullptr) stream->describe(*report);
  if (error) co_return failure(stream->failure(error));
  co_return Stream(std::move(stream));
}

}  // namespace smsotp::gateway::tls

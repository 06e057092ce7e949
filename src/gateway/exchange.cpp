#include "gateway/exchange.h"

#include <array>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <future>
#include <variant>

#include "gateway/client_state.h"
#include "gateway/proxy/tunnel.h"
#include "gateway/redirect.h"
#include "gateway/request_head.h"
#include "gateway/request_target.h"
#include "gateway/response_head.h"
#include "gateway/tls/context.h"
#include "gateway/tls/stream.h"

namespace smsotp::gateway {

namespace {

namespace asio = boost::asio;
using asio::awaitable;
using asio::ip::tcp;
using boost::system::error_code;

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

// One connection's result: the final head, or the cause of the failure.
using HopResult = Result<FinalHead, Cause>;

// The whole request: head and body, in one piece so that it leaves in one write.
std::string wire_bytes(const HttpRequest& request, const proxy::Route& route) {
  const url::Url& target = request.url;
  // Only a plain-http request through a proxy names the whole URL; a tunnel reaches the target.
  const bool absolute = route && target.scheme == "http";
  HeaderList headers = request.headers;
  if (absolute && !headers.contains("proxy-authorization")) {
    if (auto credentials = route->authorization()) {
      headers.append("proxy-authorization", std::move(*credentials));
    }
  }
  const std::optional<std::size_t> length =
      request.method == "GET" ? std::nullopt : std::optional(request.body.size());
  std::string bytes = render_request_head(request.method, request_target(target, absolute), headers,
                                          host_header(target), length);
  bytes += request.body;
  return bytes;
}

Cause connector_failure(ConnectStep step, error_code error) {
  return ConnectFailure{ConnectorFailure{step, error}};
}

// Tries each resolved address in turn; the last failure is the one reported.
awaitable<Result<tcp::socket, Cause>> connect_tcp(const std::string& host, std::uint16_t port) {
  const auto executor = co_await asio::this_coro::executor;
  tcp::resolver resolver(executor);
  auto [resolve_error, endpoints] = co_await resolver.async_resolve(
      host, std::to_string(port), tcp::resolver::numeric_service, kTuple);
  if (resolve_error) {
    co_return failure(connector_failure(ConnectStep::kResolve, resolve_error));
  }

  Cause last = connector_failure(ConnectStep::kConnect, asio::error::host_not_found);
  for (const auto& entry : endpoints) {
    tcp::socket socket(executor);
    error_code error;
    socket.open(entry.endpoint().protocol(), error);
    if (error) {
      last = connector_failure(ConnectStep::kOpenSocket, error);
      continue;
    }
    auto [connect_error] = co_await socket.async_connect(entry.endpoint(), kTuple);
    if (connect_error) {
      last = connector_failure(ConnectStep::kConnect, connect_error);
      continue;
    }
    socket.set_option(tcp::no_delay(true), error);
    co_return std::move(socket);
  }
  co_return failure(std::move(last));
}

// The name the certificate must carry, as the TLS layer takes it.
tls::PeerName peer_name(const url::Host& host) {
  return {host.text, host.kind == url::HostKind::kIpv4 || host.kind == url::HostKind::kIpv6};
}

// TLS over `next`, with `host` as the name the certificate must carry.
template <class Next>
awaitable<Result<tls::Stream, Cause>> secure(tls::Context& context, Next next,
                                             const url::Host& host) {
  auto tls = co_await context.connect(std::move(next), peer_name(host));
  if (!tls) co_return failure(ConnectFailure{std::move(tls).error()});
  co_return std::move(tls).value();
}

HopResult hop_result(HeadResult head) {
  if (!head) return failure(head.error());
  return std::move(head).value();
}

// Writes the request and reads up to the end of the final head; the rest is left unread.
template <class Stream>
awaitable<HopResult> exchange_on(Stream& stream, const std::string& bytes) {
  auto [write_error, written] = co_await asio::async_write(stream, asio::buffer(bytes), kTuple);
  if (write_error) co_return failure(ConnectionFailure{write_error});
  ResponseHeadReader reader;
  std::array<char, 16 * 1024> buffer;
  for (;;) {
    auto [read_error, got] = co_await stream.async_read_some(asio::buffer(buffer), kTuple);
    if (got > 0) {
      if (auto head = reader.feed({buffer.data(), got})) co_return hop_result(std::move(*head));
    }
    if (read_error == asio::error::eof) {
      co_return hop_result(reader.finish());
    }
    if (read_error) co_return failure(ConnectionFailure{read_error});
  }
}

template <class Stream>
awaitable<HopResult> through_proxy(const ClientState& client, Stream& proxy, const url::Url& target,
                                   const proxy::ProxyAddress& route, const std::string& bytes) {
  if (target.scheme == "http") co_return co_await exchange_on(proxy, bytes);
  auto tunnel = co_await proxy::open_tunnel(proxy, target.host_serialized(),
                                            *target.port_or_default(), route.authorization());
  if (!tunnel) co_return failure(ConnectFailure{std::move(tunnel).error()});
  auto tls = co_await secure(*client.tls, std::move(proxy), *target.host);
  if (!tls) co_return failure(std::move(tls).error());
  co_return co_await exchange_on(*tls, bytes);
}

// One request on its own connection, along the route chosen for its URL.
awaitable<HopResult> send_hop(const ClientState& client, const HttpRequest& request) {
  const url::Url& target = request.url;
  const proxy::Route route = proxy::choose_route(target, *client.proxies, client.no_proxy);
  const std::string bytes = wire_bytes(request, route);
  const std::string& connect_host = route ? route->host.text : target.host->text;
  const std::uint16_t connect_port = route ? route->port : *target.port_or_default();

  auto connected = co_await connect_tcp(connect_host, connect_port);
  if (!connected) co_return failure(std::move(connected).error());
  tcp::socket socket = std::move(connected).value();

  if (route && route->scheme == "https") {
    auto proxy = co_await secure(*client.tls, std::move(socket), route->host);
    if (!proxy) co_return failure(std::move(proxy).error());
    co_return co_await through_proxy(client, *proxy, target, *route, bytes);
  }
  if (route) co_return co_await through_proxy(client, socket, target, *route, bytes);
  if (target.scheme == "http") co_return co_await exchange_on(socket, bytes);
  auto tls = co_await secure(*client.tls, std::move(socket), *target.host);
  if (!tls) co_return failure(std::move(tls).error());
  co_return co_await exchange_on(*tls, bytes);
}

awaitable<SendOutcome> run_exchange(std::shared_ptr<const ClientState> client, HttpRequest request,
                                    url::Url& current) {
  std::vector<url::Url> visited;
  for (;;) {
    current = request.url;
    HopResult hop = co_await send_hop(*client, request);
    if (!hop) {
      co_return failure(ClientError{ErrorKind::kRequest, request.url, std::move(hop).error()});
    }
    const FinalHead& head = *hop;
    RedirectStep step = next_redirect(request, head.status, head.location, visited);
    if (std::holds_alternative<NotFollowed>(step)) co_return Response{head.status};
    if (std::holds_alternative<TooManyRedirects>(step)) {
      co_return failure(
          ClientError{ErrorKind::kRedirect, request.url, SendRefusal::kTooManyRedirects});
    }
    if (auto* refused = std::get_if<SchemeNotAllowed>(&step)) {
      co_return failure(ClientError{ErrorKind::kBuilder, std::move(refused->url),
                                    SendRefusal::kSchemeNotAllowed});
    }
    request = std::get<HttpRequest>(std::move(step));
  }
}

// How the exchange ends: with its own outcome, or when its time limit runs out first. The
// exchange and the limit run on one strand, so whichever comes first settles the outcome and the
// other finds it settled. A limit that runs out leaves the exchange where it is: a name
// resolution cannot be called off, and the process ends without waiting for it.
class Ending : public std::enable_shared_from_this<Ending> {
 public:
  Ending(asio::strand<asio::io_context::executor_type> strand, url::Url first)
      : limit_(std::move(strand)), current_(std::move(first)) {}

  std::future<SendOutcome> outcome() { return promise_.get_future(); }
  // The URL of the request in flight, which a timed-out failure names.
  url::Url& current() { return current_; }

  void start_limit(std::chrono::nanoseconds limit) {
    if (settled_) return;
    limit_.expires_after(limit);
    limit_.async_wait([self = shared_from_this()](error_code error) {
      if (error || !self->first()) return;
      self->promise_.set_value(
          failure(ClientError{ErrorKind::kRequest, self->current_, SendRefusal::kTimedOut}));
    });
  }

  void settle(SendOutcome outcome) {
    if (first()) promise_.set_value(std::move(outcome));
  }

  // An exception that escaped the exchange goes on to the caller, as if it were the caller's own.
  void settle(std::exception_ptr exception) {
    if (first()) promise_.set_exception(std::move(exception));
  }

 private:
  bool first() {
    if (settled_) return false;
    settled_ = true;
    limit_.cancel();
    return true;
  }

  asio::steady_timer limit_;
  url::Url current_;
  std::promise<SendOutcome> promise_;
  bool settled_ = false;
};

awaitable<void> run_exchange_into(std::shared_ptr<Ending> ending,
                                  std::shared_ptr<const ClientState> client, HttpRequest request) {
  ending->settle(co_await run_exchange(std::move(client), std::move(request), ending->current()));
}

}  // namespace

SendOutcome exchange_request(boost::asio::io_context& runtime, const HttpClient& client,
                             HttpRequest request, std::optional<std::chrono::nanoseconds> limit) {
  const url::Url& target = request.url;
  if ((target.scheme != "http" && target.scheme != "https") || !target.host) {
    return failure(ClientError{ErrorKind::kBuilder, target, SendRefusal::kSchemeNotAllowed});
  }
  if (!request.headers.contains("accept")) request.headers.append("accept", "*/*");
  const auto strand = asio::make_strand(runtime);
  auto ending = std::make_shared<Ending>(strand, request.url);
  std::future<SendOutcome> outcome = ending->outcome();
  // The limit starts on the strand, where everything that settles the outcome runs.
  if (limit) asio::dispatch(strand, [ending, limit] { ending->start_limit(*limit); });
  asio::co_spawn(strand, run_exchange_into(ending, client.state, std::move(request)),
                 [ending](std::exception_ptr exception) {
                   if (exception) ending->settle(std::move(exception));
                 });
  return outcome.get();
}

bool timed_out(const ClientError& error) {
  const auto* refusal = error.source ? std::get_if<SendRefusal>(&*error.source) : nullptr;
  return refusal && *refusal == SendRefusal::kTimedOut;
}

}  // namespace smsotp::gateway

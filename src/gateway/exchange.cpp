#include "gateway/exchange.h"

#include <fmt/format.h>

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
#include <mutex>
#include <variant>

#include "gateway/client_state.h"
#include "gateway/exchange_trace.h"
#include "gateway/failure_texts.h"
#include "gateway/head_fault_trace.h"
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

// One connection's result: the final head (none when a dry run stopped before writing), or the
// cause of the failure.
using HopResult = Result<std::optional<FinalHead>, Cause>;

// The most of a response body that a trace shows, and how long it waits for it.
constexpr std::size_t kTracedBodyLimit = 64 * 1024;
constexpr auto kTracedBodyWait = std::chrono::milliseconds(1000);

// What one connection carries besides its request: the trace, whether it is a dry run, and its
// times.
struct Hop {
  trace::Trace& trace;
  bool dry_run;
  HopTimes times;
  proxy::Route route;  // as chosen for this connection, kept for a dry run only
};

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
  return NoConnection{SocketFailure{step, error}};
}

std::string endpoint_text(const tcp::endpoint& endpoint) {
  const std::string address = endpoint.address().to_string();
  return (endpoint.address().is_v6() ? '[' + address + ']' : address) + ':' +
         std::to_string(endpoint.port());
}

// Tries each resolved address in turn; the last failure is the one reported. `peer` names
// what is connected to ("the gateway", "the proxy") for the trace.
awaitable<Result<tcp::socket, Cause>> connect_tcp(const std::string& host, std::uint16_t port,
                                                  std::string_view peer, Hop& hop) {
  trace::Trace& trace = hop.trace;
  const auto executor = co_await asio::this_coro::executor;
  tcp::resolver resolver(executor);
  trace.note([&] { return fmt::format("Resolving {} ({})", host, peer); });
  auto [resolve_error, endpoints] = co_await resolver.async_resolve(
      host, std::to_string(port), tcp::resolver::numeric_service, kTuple);
  hop.times.mark(HopTimes::kResolve);
  if (resolve_error) {
    Cause cause = connector_failure(ConnectStep::kResolve, resolve_error);
    trace.note([&] { return fmt::format("Resolving {} failed: {}", host, one_line_text(cause)); });
    co_return failure(std::move(cause));
  }
  trace.note([&] {
    std::string addresses;
    for (const auto& entry : endpoints) {
      addresses += addresses.empty() ? "" : ", ";
      addresses += entry.endpoint().address().to_string();
    }
    return fmt::format("Resolved {}: {}", host, addresses);
  });

  Cause last = connector_failure(ConnectStep::kConnect, asio::error::host_not_found);
  for (const auto& entry : endpoints) {
    trace.note([&] {
      return fmt::format("Connecting to {} at {}", peer, endpoint_text(entry.endpoint()));
    });
    tcp::socket socket(executor);
    error_code error;
    socket.open(entry.endpoint().protocol(), error);
    if (error) {
      last = connector_failure(ConnectStep::kOpenSocket, error);
      trace.note([&] { return "Connect failed: " + one_line_text(last); });
      continue;
    }
    auto [connect_error] = co_await socket.async_connect(entry.endpoint(), kTuple);
    hop.times.mark(HopTimes::kConnect);
    if (connect_error) {
      last = connector_failure(ConnectStep::kConnect, connect_error);
      trace.note([&] {
        return fmt::format("Connect to {} at {} failed: {}", peer, endpoint_text(entry.endpoint()),
                           one_line_text(last));
      });
      continue;
    }
    socket.set_option(tcp::no_delay(true), error);
    trace.note("Connected");
    co_return std::move(socket);
  }
  co_return failure(std::move(last));
}

// The name the certificate must carry, as the TLS layer takes it.
tls::PeerName peer_name(const url::Host& host) {
  return {host.text, host.kind == url::HostKind::kIpv4 || host.kind == url::HostKind::kIpv6};
}

// TLS over `next`, with `host` as the name the certificate must carry. A trace is shown what
// the handshake showed of the server, whether it succeeded or not.
template <class Next>
awaitable<Result<tls::Stream, Cause>> start_tls(tls::Context& context, Next next,
                                                const url::Host& host, Hop& hop) {
  hop.trace.note([&] { return "TLS handshake with " + host.text; });
  std::optional<tls::PeerReport> report;
  if (hop.trace.on()) report.emplace();
  auto tls =
      co_await context.connect(std::move(next), peer_name(host), report ? &*report : nullptr);
  hop.times.mark(HopTimes::kTls);
  if (report) trace_peer(hop.trace, *report);
  if (!tls) {
    Cause cause = NoConnection{std::move(tls).error()};
    hop.trace.note([&] { return "TLS failed: " + one_line_text(cause); });
    co_return failure(std::move(cause));
  }
  co_return std::move(tls).value();
}

HopResult hop_result(HeadResult head) {
  if (!head) return failure(head.error());
  return std::optional(std::move(head).value());
}

// For the trace only: what follows the final head, as far as its framing, the peer's close,
// kTracedBodyLimit or kTracedBodyWait allow. A peer that sends nothing more cannot hold the
// run: when the wait is over, the socket's pending read is cancelled.
template <class Stream>
awaitable<void> trace_body(Stream& stream, std::string_view heads, std::uint16_t status,
                           std::string body, trace::Trace& trace) {
  const BodyFraming framing = body_framing(heads, status);
  bool ended = false;
  if (!body_complete(framing, body)) {
    struct Watchdog {
      std::mutex guard;
      typename Stream::lowest_layer_type* socket;
    };
    auto watchdog = std::make_shared<Watchdog>();
    watchdog->socket = &stream.lowest_layer();
    asio::steady_timer timer(co_await asio::this_coro::executor, kTracedBodyWait);
    timer.async_wait([watchdog](error_code error) {
      const std::lock_guard lock(watchdog->guard);
      error_code ignored;
      if (!error && watchdog->socket) watchdog->socket->cancel(ignored);
    });
    std::array<char, 16 * 1024> buffer;
    while (body.size() < kTracedBodyLimit && !body_complete(framing, body)) {
      auto [error, got] = co_await stream.async_read_some(
          asio::buffer(buffer.data(), std::min(buffer.size(), kTracedBodyLimit - body.size())),
          kTuple);
      body.append(buffer.data(), got);
      if (error) {
        ended = error == asio::error::eof;
        break;
      }
    }
    const std::lock_guard lock(watchdog->guard);
    watchdog->socket = nullptr;
    timer.cancel();
  }
  if (framing.length && body.size() > *framing.length) body.resize(*framing.length);
  const bool capped = body.size() >= kTracedBodyLimit;
  if (body.size() > kTracedBodyLimit) body.resize(kTracedBodyLimit);
  if (!body.empty()) trace.received(body);
  trace.note(body_summary(framing, body.size(), ended || body_complete(framing, body), capped));
}

// Writes the request and reads up to the end of the final head; the rest is left unread, but
// for what a trace shows of it. A dry run shows what would be written and writes nothing.
template <class Stream>
awaitable<HopResult> exchange_on(Stream& stream, const std::string& bytes, std::size_t body_size,
                                 Hop& hop) {
  trace::Trace& trace = hop.trace;
  const std::string_view head = std::string_view(bytes).substr(0, bytes.size() - body_size);
  if (hop.dry_run) {
    trace.note("Dry run: this request is not written, and the connection is closed");
    trace.sent(head);
    if (body_size > 0) trace.sent(std::string_view(bytes).substr(head.size()));
    co_return std::optional<FinalHead>();
  }
  trace.sent(head);
  if (body_size > 0) trace.sent(std::string_view(bytes).substr(head.size()));
  auto [write_error, written] = co_await asio::async_write(stream, asio::buffer(bytes), kTuple);
  hop.times.mark(HopTimes::kWritten);
  if (write_error) co_return failure(TransferFailure{write_error});
  ResponseHeadReader reader;
  std::string received;  // only while tracing: every byte up to the final head and a little more
  std::array<char, 16 * 1024> buffer;
  for (;;) {
    auto [read_error, got] = co_await stream.async_read_some(asio::buffer(buffer), kTuple);
    if (received.empty()) hop.times.mark(HopTimes::kFirstByte);
    if (got > 0) {
      if (trace.on()) received.append(buffer.data(), got);
      if (auto head = reader.feed({buffer.data(), got})) {
        if (!*head) {
          if (trace.on()) trace_head_fault(trace, reader, head->error());
          co_return hop_result(std::move(*head));
        }
        if (trace.on()) {
          const std::size_t heads = received.size() - reader.rest().size();
          trace.received(std::string_view(received).substr(0, heads));
          co_await trace_body(stream, std::string_view(received).substr(0, heads), (*head)->status,
                              std::string(reader.rest()), trace);
        }
        co_return hop_result(std::move(*head));
      }
    }
    if (read_error == asio::error::eof) {
      HeadResult end = reader.finish();
      if (trace.on()) trace_head_fault(trace, reader, end.error());
      co_return hop_result(std::move(end));
    }
    if (read_error) {
      if (!received.empty()) trace.received(received);
      co_return failure(TransferFailure{read_error});
    }
  }
}

template <class Stream>
awaitable<HopResult> through_proxy(const ClientState& client, Stream& proxy,
                                   const HttpRequest& request, const proxy::ProxyAddress& route,
                                   const std::string& bytes, Hop& hop) {
  const url::Url& target = request.url;
  if (target.scheme == "http")
    co_return co_await exchange_on(proxy, bytes, request.body.size(), hop);
  hop.trace.note("Opening a tunnel through the proxy");
  auto tunnel =
      co_await proxy::open_tunnel(proxy, target.host_serialized(), *target.port_or_default(),
                                  route.authorization(), hop.trace.on() ? &hop.trace : nullptr);
  hop.times.mark(HopTimes::kTunnel);
  if (!tunnel) {
    Cause cause = NoConnection{std::move(tunnel).error()};
    hop.trace.note([&] { return "Tunnel failed: " + one_line_text(cause); });
    co_return failure(std::move(cause));
  }
  auto tls = co_await start_tls(*client.tls, std::move(proxy), *target.host, hop);
  if (!tls) co_return failure(std::move(tls).error());
  co_return co_await exchange_on(*tls, bytes, request.body.size(), hop);
}

// One request on its own connection, along the route chosen for its URL.
awaitable<HopResult> send_hop(const ClientState& client, const HttpRequest& request, Hop& hop) {
  const url::Url& target = request.url;
  const proxy::Route route = proxy::choose_route(target, *client.proxies, client.no_proxy);
  if (hop.dry_run) hop.route = route;  // for the line that says how the gateway was reached
  hop.trace.note([&] { return route_text(client, target, route); });
  const std::string bytes = wire_bytes(request, route);
  const std::string& connect_host = route ? route->host.text : target.host->text;
  const std::uint16_t connect_port = route ? route->port : *target.port_or_default();
  const std::size_t body_size = request.body.size();

  auto connected =
      co_await connect_tcp(connect_host, connect_port, route ? "the proxy" : "the gateway", hop);
  if (!connected) co_return failure(std::move(connected).error());
  tcp::socket socket = std::move(connected).value();

  if (route && route->scheme == "https") {
    auto proxy = co_await start_tls(*client.tls, std::move(socket), route->host, hop);
    if (!proxy) co_return failure(std::move(proxy).error());
    co_return co_await through_proxy(client, *proxy, request, *route, bytes, hop);
  }
  if (route) co_return co_await through_proxy(client, socket, request, *route, bytes, hop);
  if (target.scheme == "http") co_return co_await exchange_on(socket, bytes, body_size, hop);
  auto tls = co_await start_tls(*client.tls, std::move(socket), *target.host, hop);
  if (!tls) co_return failure(std::move(tls).error());
  co_return co_await exchange_on(*tls, bytes, body_size, hop);
}

// The end of an exchange: a response, or none when a dry run reached the gateway; the route of
// the last connection.
struct ExchangeEnd {
  Result<std::optional<Response>, ClientError> outcome;
  proxy::Route route;
};

// `current` follows the URL of the request in flight, which a timed-out failure names.
awaitable<ExchangeEnd> run_exchange(std::shared_ptr<const ClientState> client, HttpRequest request,
                                    bool dry_run, url::Url& current) {
  trace::Trace& trace = *client->trace;
  std::vector<url::Url> visited;
  for (;;) {
    current = request.url;
    Hop hop{trace, dry_run, HopTimes(trace.on()), std::nullopt};
    HopResult result = co_await send_hop(*client, request, hop);
    trace.note([&] { return hop.times.text(); });
    if (!result) {
      co_return ExchangeEnd{
          failure(ClientError{ErrorKind::kRequest, request.url, std::move(result).error()}),
          hop.route};
    }
    if (!*result) co_return ExchangeEnd{std::optional<Response>(), hop.route};
    const FinalHead& head = **result;
    RedirectStep step = next_redirect(request, head.status, head.location, visited);
    if (std::holds_alternative<NotFollowed>(step)) {
      co_return ExchangeEnd{std::optional(Response{head.status}), hop.route};
    }
    if (std::holds_alternative<TooManyRedirects>(step)) {
      co_return ExchangeEnd{
          failure(ClientError{ErrorKind::kRedirect, request.url, SendRefusal::kTooManyRedirects}),
          hop.route};
    }
    if (auto* refused = std::get_if<SchemeNotAllowed>(&step)) {
      co_return ExchangeEnd{failure(ClientError{ErrorKind::kBuilder, std::move(refused->url),
                                                SendRefusal::kSchemeNotAllowed}),
                            hop.route};
    }
    if (trace.on()) {
      trace_redirect(trace, request, head.status, head.location.value_or(""),
                     std::get<HttpRequest>(step));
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

  std::future<ExchangeEnd> outcome() { return promise_.get_future(); }
  // The URL of the request in flight, which a timed-out failure names.
  url::Url& current() { return current_; }

  void start_limit(std::chrono::nanoseconds limit) {
    if (settled_) return;
    limit_.expires_after(limit);
    limit_.async_wait([self = shared_from_this()](error_code error) {
      if (error || !self->first()) return;
      self->promise_.set_value(ExchangeEnd{
          failure(ClientError{ErrorKind::kRequest, self->current_, SendRefusal::kTimedOut}),
          std::nullopt});
    });
  }

  void settle(ExchangeEnd outcome) {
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
  std::promise<ExchangeEnd> promise_;
  bool settled_ = false;
};

awaitable<void> run_exchange_into(std::shared_ptr<Ending> ending,
                                  std::shared_ptr<const ClientState> client, HttpRequest request,
                                  bool dry_run) {
  ending->settle(
      co_await run_exchange(std::move(client), std::move(request), dry_run, ending->current()));
}

// The checks before any connection, then the exchange on the runtime, within `limit` when one is
// given; the caller blocks.
ExchangeEnd run_blocking(boost::asio::io_context& runtime, const HttpClient& client,
                         HttpRequest request, bool dry_run,
                         std::optional<std::chrono::nanoseconds> limit) {
  const url::Url& target = request.url;
  if ((target.scheme != "http" && target.scheme != "https") || !target.host) {
    return {failure(ClientError{ErrorKind::kBuilder, target, SendRefusal::kSchemeNotAllowed}),
            std::nullopt};
  }
  if (!request.headers.contains("accept")) request.headers.append("accept", "*/*");
  const auto strand = asio::make_strand(runtime);
  auto ending = std::make_shared<Ending>(strand, request.url);
  std::future<ExchangeEnd> end = ending->outcome();
  // The limit starts on the strand, where everything that settles the outcome runs.
  if (limit) asio::dispatch(strand, [ending, limit] { ending->start_limit(*limit); });
  asio::co_spawn(strand, run_exchange_into(ending, client.state, std::move(request), dry_run),
                 [ending](std::exception_ptr exception) {
                   if (exception) ending->settle(std::move(exception));
                 });
  return end.get();
}

}  // namespace

SendOutcome exchange_request(boost::asio::io_context& runtime, const HttpClient& client,
                             HttpRequest request, std::optional<std::chrono::nanoseconds> limit) {
  ExchangeEnd end = run_blocking(runtime, client, std::move(request), false, limit);
  if (!end.outcome) return failure(std::move(end.outcome).error());
  return **end.outcome;
}

bool timed_out(const ClientError& error) {
  const auto* refusal = error.source ? std::get_if<SendRefusal>(&*error.source) : nullptr;
  return refusal && *refusal == SendRefusal::kTimedOut;
}

Reach reach_gateway(boost::asio::io_context& runtime, const HttpClient& client, HttpRequest request,
                    std::optional<std::chrono::nanoseconds> limit) {
  const std::string url = shown_url(request.url);
  ExchangeEnd end = run_blocking(runtime, client, std::move(request), true, limit);
  if (!end.outcome) return failure(std::move(end.outcome).error());
  return Reached{url, route_summary(end.route)};
}

}  // namespace smsotp::gateway

#include "gateway/exchange.h"

#include <fmt/format.h>

#include <algorithm>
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
#include <functional>
#include <future>
#include <utility>
#include <variant>

#include "gateway/body_read.h"
#include "gateway/client_state.h"
#include "gateway/exchange_ending.h"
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
#include "gateway/url/host_port.h"

namespace smsotp::gateway {

namespace {

namespace asio = boost::asio;
using asio::awaitable;
using asio::ip::tcp;
using boost::system::error_code;

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

// A dry run's connection, ready for the request that is not written on it.
struct ConnectionReady {};

// One connection's end: the final head, the connection a dry run stops at, or the cause of the
// failure.
using HopResult = Result<std::variant<FinalHead, ConnectionReady>, Cause>;

using Clock = std::chrono::steady_clock;

// What one connection carries besides its request.
struct Hop {
  trace::Trace& trace;
  LastStep last_step;
  HopTimes times;
  // Told the connection's final head: whether the exchange ends with it. When it does, the outcome
  // is settled there and then, before anything else is read.
  std::function<bool(const FinalHead&)> ends_with;
  // How long the body may take once the outcome is settled; none: the body is not read.
  std::optional<Clock::duration> body_wait;
  std::optional<ResponseBody> body;
  proxy::Route route;  // as chosen for this connection, kept for a dry run only

  // Marks the end of `phase` and notes its result.
  template <class... Args>
  void done(HopTimes::Phase phase, fmt::format_string<Args...> format, Args&&... args) {
    times.mark(phase);
    if constexpr (sizeof...(Args) == 0) {
      const fmt::string_view text = format;
      trace.note(std::string_view(text.data(), text.size()));
    } else {
      trace.note(format, std::forward<Args>(args)...);
    }
  }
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
  return url::host_port(endpoint.address().to_string(), endpoint.address().is_v6(),
                        endpoint.port());
}

// Tries each resolved address in turn; the last failure is the one reported. `peer` names
// what is connected to ("the gateway", "the proxy") for the trace.
awaitable<Result<tcp::socket, Cause>> connect_tcp(const std::string& host, std::uint16_t port,
                                                  std::string_view peer, Hop& hop) {
  trace::Trace& trace = hop.trace;
  const auto executor = co_await asio::this_coro::executor;
  tcp::resolver resolver(executor);
  trace.note("Resolving {} ({})", host, peer);
  auto [resolve_error, endpoints] = co_await resolver.async_resolve(
      host, std::to_string(port), tcp::resolver::numeric_service, kTuple);
  hop.times.mark(HopTimes::kResolve);
  if (resolve_error) co_return failure(connector_failure(ConnectStep::kResolve, resolve_error));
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
    if (connect_error) {
      hop.times.mark(HopTimes::kConnect);
      last = connector_failure(ConnectStep::kConnect, connect_error);
      // Each address's own failure: the outcome names only the last.
      trace.note([&] {
        return fmt::format("Connect to {} at {} failed: {}", peer, endpoint_text(entry.endpoint()),
                           one_line_text(last));
      });
      continue;
    }
    socket.set_option(tcp::no_delay(true), error);
    hop.done(HopTimes::kConnect, "Connected");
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
  hop.trace.note("TLS handshake with {}", host.text);
  std::optional<tls::PeerReport> report;
  if (hop.trace.on()) report.emplace();
  auto tls =
      co_await context.connect(std::move(next), peer_name(host), report ? &*report : nullptr);
  hop.times.mark(HopTimes::kTls);
  if (report) trace_peer(hop.trace, *report);
  if (!tls) co_return failure(NoConnection{std::move(tls).error()});
  co_return std::move(tls).value();
}

// Writes the request and reads up to the end of the final head; then, once the outcome is
// settled, what follows it if asked to. A dry run shows what would be written and writes nothing.
template <class Stream>
awaitable<HopResult> exchange_on(Stream& stream, const std::string& bytes, std::size_t body_size,
                                 Hop& hop) {
  trace::Trace& trace = hop.trace;
  const std::string_view head = std::string_view(bytes).substr(0, bytes.size() - body_size);
  const std::string_view body = std::string_view(bytes).substr(head.size());
  if (hop.last_step == LastStep::kStopBeforeWriting) {
    trace.note("Dry run: this request is not written, and the connection is closed");
  }
  trace.sent(head);
  if (!body.empty()) trace.sent(body);
  if (hop.last_step == LastStep::kStopBeforeWriting) co_return ConnectionReady{};

  auto [write_error, written] = co_await asio::async_write(stream, asio::buffer(bytes), kTuple);
  hop.times.mark(HopTimes::kWritten);
  if (write_error) co_return failure(TransferFailure{write_error});
  ResponseHeadReader reader;
  std::string received;  // only while tracing: the heads' bytes, shown once they are complete
  std::array<char, 16 * 1024> buffer;
  bool first = true;
  for (;;) {
    auto [read_error, got] = co_await stream.async_read_some(asio::buffer(buffer), kTuple);
    if (std::exchange(first, false)) hop.times.mark(HopTimes::kFirstByte);
    if (got > 0) {
      if (trace.on()) received.append(buffer.data(), got);
      if (auto result = reader.feed({buffer.data(), got})) {
        if (!*result) {
          if (trace.on()) trace_head_fault(trace, reader, result->error());
          co_return failure(result->error());
        }
        if (trace.on()) {
          trace.received(
              std::string_view(received).substr(0, received.size() - reader.rest().size()));
        }
        FinalHead final_head = std::move(*result).value();
        if (hop.ends_with(final_head) && hop.body_wait) {
          hop.body = co_await read_body(stream, reader, *hop.body_wait, trace);
        }
        co_return std::move(final_head);
      }
    }
    if (read_error == asio::error::eof) {
      const HeadResult end = reader.finish();
      if (trace.on()) trace_head_fault(trace, reader, end.error());
      co_return failure(end.error());
    }
    if (read_error) {
      if (!received.empty()) trace.received(received, trace::Cut{false, true});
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
  auto tunnel = co_await proxy::open_tunnel(
      proxy, target.host_serialized(), *target.port_or_default(), route.authorization(), hop.trace);
  hop.times.mark(HopTimes::kTunnel);
  if (!tunnel) co_return failure(NoConnection{std::move(tunnel).error()});
  auto tls = co_await start_tls(*client.tls, std::move(proxy), *target.host, hop);
  if (!tls) co_return failure(std::move(tls).error());
  co_return co_await exchange_on(*tls, bytes, request.body.size(), hop);
}

// One request on its own connection, along the route chosen for its URL.
awaitable<HopResult> send_hop(const ClientState& client, const HttpRequest& request, Hop& hop) {
  const url::Url& target = request.url;
  const proxy::Route route = proxy::choose_route(target, *client.proxies, client.no_proxy);
  if (hop.last_step == LastStep::kStopBeforeWriting) hop.route = route;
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

// The outcome when a final head ends the exchange with `step`.
SendOutcome outcome_of(const RedirectStep& step, const HttpRequest& request, std::uint16_t status) {
  if (std::holds_alternative<TooManyRedirects>(step)) {
    return failure(ClientError{ErrorKind::kRedirect, request.url, SendRefusal::kTooManyRedirects});
  }
  if (const auto* refused = std::get_if<SchemeNotAllowed>(&step)) {
    return failure(ClientError{ErrorKind::kBuilder, refused->url, SendRefusal::kSchemeNotAllowed});
  }
  return std::variant<Response, Reached>(Response{status});
}

awaitable<void> run_exchange(std::shared_ptr<Ending> ending,
                             std::shared_ptr<const ClientState> client, HttpRequest request,
                             ExchangeOptions options) {
  trace::Trace& trace = *client->trace;
  const bool read_body = options.read_body || trace.on();
  std::vector<url::Url> visited;
  for (;;) {
    ending->current() = request.url;
    std::optional<RedirectStep> step;
    Hop hop{trace,        options.last_step, HopTimes(trace.on()), nullptr,
            std::nullopt, std::nullopt,      std::nullopt};
    hop.ends_with = [&](const FinalHead& head) {
      step = next_redirect(request, head.status, head.location, visited);
      if (std::holds_alternative<HttpRequest>(*step)) return false;
      ending->settle(outcome_of(*step, request, head.status));
      if (read_body) hop.body_wait = ending->body_wait();
      return true;
    };
    HopResult result = co_await send_hop(*client, request, hop);
    trace.note([&] { return hop.times.text(); });
    if (!result) {
      ending->settle(
          failure(ClientError{ErrorKind::kRequest, request.url, std::move(result).error()}));
      break;
    }
    if (std::holds_alternative<ConnectionReady>(*result)) {
      ending->settle(std::variant<Response, Reached>(
          Reached{shown_url(request.url), route_summary(hop.route)}));
      break;
    }
    if (!std::holds_alternative<HttpRequest>(*step)) {
      ending->hand_over(std::move(hop.body));
      co_return;
    }
    HttpRequest& next = std::get<HttpRequest>(*step);
    if (trace.on()) {
      const FinalHead& head = std::get<FinalHead>(*result);
      trace_redirect(trace, request, head.status, head.location.value_or(""), next);
    }
    ending->redirects().push_back(shown_url(next.url));
    request = std::move(next);
  }
  ending->hand_over(std::nullopt);
}

}  // namespace

Exchange exchange_request(boost::asio::io_context& runtime, const HttpClient& client,
                          HttpRequest request, const ExchangeOptions& options) {
  const url::Url& target = request.url;
  if ((target.scheme != "http" && target.scheme != "https") || !target.host) {
    return Exchange{
        failure(ClientError{ErrorKind::kBuilder, target, SendRefusal::kSchemeNotAllowed}),
        shown_url(target),
        {},
        std::nullopt};
  }
  if (!request.headers.contains("accept")) request.headers.append("accept", "*/*");
  const auto strand = asio::make_strand(runtime);
  auto ending = std::make_shared<Ending>(strand, request.url);
  std::future<Exchange> end = ending->result();
  // The limit starts on the strand, where everything that settles the outcome runs.
  if (options.limit) {
    asio::dispatch(strand, [ending, limit = *options.limit] { ending->start_limit(limit); });
  }
  asio::co_spawn(strand, run_exchange(ending, client.state, std::move(request), options),
                 [ending](std::exception_ptr exception) {
                   if (exception) ending->fail(std::move(exception));
                 });
  return end.get();
}

bool timed_out(const ClientError& error) {
  const auto* refusal = error.source ? std::get_if<SendRefusal>(&*error.source) : nullptr;
  return refusal && *refusal == SendRefusal::kTimedOut;
}

}  // namespace smsotp::gateway

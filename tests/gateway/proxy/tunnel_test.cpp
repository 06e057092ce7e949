#include "gateway/proxy/tunnel.h"

#include <gtest/gtest.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <deque>
#include <vector>

namespace smsotp::gateway::proxy {
namespace {

// The tunnel as a run without a trace sees it.
trace::Trace untraced;

namespace asio = boost::asio;
using asio::ip::tcp;
constexpr auto no_throw = asio::as_tuple(asio::use_awaitable);

TEST(ConnectRequest, HasExactlyTheseBytes) {
  struct Case {
    std::string_view host;
    std::uint16_t port;
    std::optional<std::string> authorization;
    std::string_view bytes;
  };
  const Case cases[] = {
      {"gw.example", 443, std::nullopt,
       "CONNECT gw.example:443 HTTP/1.1\r\nHost: gw.example:443\r\n\r\n"},
      {"127.0.0.1", 8443, std::nullopt,
       "CONNECT 127.0.0.1:8443 HTTP/1.1\r\nHost: 127.0.0.1:8443\r\n\r\n"},
      {"[::1]", 1, std::nullopt, "CONNECT [::1]:1 HTTP/1.1\r\nHost: [::1]:1\r\n\r\n"},
      {"gw.example", 443, "Basic dTpw",
       "CONNECT gw.example:443 HTTP/1.1\r\nHost: gw.example:443\r\n"
       "Proxy-Authorization: Basic dTpw\r\n\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(connect_request(c.host, c.port, c.authorization), c.bytes) << c.bytes;
  }
}

// For messages: the refusal's number, or the error's message.
std::string shown(const std::optional<TunnelFailure>& failure) {
  if (!failure) return "open";
  if (const auto* refusal = std::get_if<TunnelRefusal>(&*failure)) {
    return "refusal " + std::to_string(static_cast<int>(*refusal));
  }
  return std::get<boost::system::error_code>(*failure).message();
}

// How the scripted proxy ends after its reply.
enum class Then { echo, close, reset };

struct Script {
  std::vector<std::string> writes;  // the reply, one write each
  Then then = Then::echo;
};

struct Outcome {
  std::string request;  // what the proxy received before replying
  std::optional<TunnelFailure> failure;
  std::string echoed;  // through an open tunnel: the proxy's echo of "ping"
};

asio::awaitable<void> scripted_proxy(tcp::acceptor& acceptor, const Script& script,
                                     std::string& request) {
  auto [accept_error, peer] = co_await acceptor.async_accept(no_throw);
  if (accept_error) co_return;
  auto [read_error, head_size] =
      co_await asio::async_read_until(peer, asio::dynamic_buffer(request), "\r\n\r\n", no_throw);
  if (read_error) co_return;
  for (const auto& bytes : script.writes)
    co_await asio::async_write(peer, asio::buffer(bytes), no_throw);
  if (script.then == Then::reset) {
    peer.set_option(asio::socket_base::linger(true, 0));
    peer.close();
  } else if (script.then == Then::echo) {
    std::array<char, 4096> data;
    while (true) {
      auto [error, n] = co_await peer.async_read_some(asio::buffer(data), no_throw);
      if (error) break;
      co_await asio::async_write(peer, asio::buffer(data.data(), n), no_throw);
    }
  }
}

asio::awaitable<void> client(tcp::endpoint proxy, std::string host, std::uint16_t port,
                             std::optional<std::string> authorization, Outcome& outcome) {
  tcp::socket socket(co_await asio::this_coro::executor);
  co_await socket.async_connect(proxy, asio::use_awaitable);
  if (auto opened = co_await open_tunnel(socket, host, port, authorization, untraced); !opened) {
    outcome.failure = std::move(opened).error();
  }
  if (!outcome.failure) {
    co_await asio::async_write(socket, asio::buffer(std::string_view("ping")), asio::use_awaitable);
    outcome.echoed.resize(4);
    co_await asio::async_read(socket, asio::buffer(outcome.echoed), asio::use_awaitable);
  }
}

Outcome run_tunnel(const Script& script, std::string host = "gw.example", std::uint16_t port = 443,
                   std::optional<std::string> authorization = {}) {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  Outcome outcome;
  asio::co_spawn(io, scripted_proxy(acceptor, script, outcome.request), asio::detached);
  asio::co_spawn(io, client(acceptor.local_endpoint(), host, port, authorization, outcome),
                 [](std::exception_ptr e) {
                   if (e) std::rethrow_exception(e);
                 });
  io.run();
  return outcome;
}

std::string head_of_size(std::size_t size, std::string_view ending) {
  std::string head = "HTTP/1.1 200 Connection established\r\nX-Filler: ";
  head.append(size - head.size() - ending.size(), 'a');
  return head += ending;
}

TEST(OpenTunnel, SendsTheConnectRequestAndOpensOnA200Head) {
  const Outcome plain = run_tunnel({{"HTTP/1.1 200 Connection established\r\n\r\n"}});
  EXPECT_EQ(plain.request, "CONNECT gw.example:443 HTTP/1.1\r\nHost: gw.example:443\r\n\r\n");
  EXPECT_FALSE(plain.failure);
  EXPECT_EQ(plain.echoed, "ping");

  const Outcome with_credentials =
      run_tunnel({{"HTTP/1.0 200\r\n\r\n"}}, "[::1]", 8443, "Basic dXNlcjpzZWNyZXQ=");
  EXPECT_EQ(with_credentials.request,
            "CONNECT [::1]:8443 HTTP/1.1\r\nHost: [::1]:8443\r\n"
            "Proxy-Authorization: Basic dXNlcjpzZWNyZXQ=\r\n\r\n");
  EXPECT_FALSE(with_credentials.failure);
  EXPECT_EQ(with_credentials.echoed, "ping");
}

TEST(OpenTunnel, OpensOnlyWhenTheHeadEndsWithinTheBuffer) {
  const struct {
    const char* what;
    Script script;
  } cases[] = {
      {"1.0 status line and blank line", {{"HTTP/1.0 200\r\n\r\n"}}},
      {"head of exactly the buffer size", {{head_of_size(kTunnelReplyCapacity, "\r\n\r\n")}}},
  };
  for (const auto& c : cases) {
    const Outcome outcome = run_tunnel(c.script);
    EXPECT_FALSE(outcome.failure) << c.what << ": " << shown(outcome.failure);
    EXPECT_EQ(outcome.echoed, "ping") << c.what;
  }
}

TEST(OpenTunnel, FailsWithTheRefusalOfTheReply) {
  const struct {
    const char* what;
    Script script;
    TunnelRefusal refusal;
  } cases[] = {
      {"407 with a head",
       {{"HTTP/1.1 407 Proxy Authentication Required\r\n\r\n"}},
       TunnelRefusal::kAuthenticationRequired},
      {"407 and anything", {{"HTTP/1.1 407zzz"}}, TunnelRefusal::kAuthenticationRequired},
      {"403", {{"HTTP/1.1 403 Forbidden\r\n\r\n"}}, TunnelRefusal::kUnsuccessful},
      {"1.0 407 is no auth request", {{"HTTP/1.0 407\r\n\r\n"}}, TunnelRefusal::kUnsuccessful},
      {"not HTTP", {{"SSH-2.0-server\r\n"}}, TunnelRefusal::kUnsuccessful},
      {"lower case", {{"http/1.1 200 ok\r\n\r\n"}}, TunnelRefusal::kUnsuccessful},
      {"buffer full without end",
       {{head_of_size(kTunnelReplyCapacity, "\r\n")}},
       TunnelRefusal::kHeadersTooLong},
      {"more than the buffer",
       {{head_of_size(3 * kTunnelReplyCapacity, "\r\n\r\n")}},
       TunnelRefusal::kHeadersTooLong},
      {"closed before a reply", {{}, Then::close}, TunnelRefusal::kUnexpectedEof},
      {"closed inside a 200 head",
       {{"HTTP/1.1 200 OK\r\n"}, Then::close},
       TunnelRefusal::kUnexpectedEof},
  };
  for (const auto& c : cases) {
    const Outcome outcome = run_tunnel(c.script);
    ASSERT_TRUE(outcome.failure) << c.what;
    EXPECT_EQ(*outcome.failure, TunnelFailure(c.refusal))
        << c.what << ": " << shown(outcome.failure);
  }
}

// Hands out its reply one chunk per read, so a head can be made to arrive in pieces.
class ChunkedStream {
 public:
  using executor_type = asio::any_io_executor;

  ChunkedStream(executor_type executor, std::deque<std::string> chunks)
      : executor_(std::move(executor)), chunks_(std::move(chunks)) {}
  executor_type get_executor() const { return executor_; }

  template <class Buffers, class Token>
  auto async_write_some(const Buffers& buffers, Token&& token) {
    return asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
        [this, buffers](auto handler) {
          const std::size_t n = asio::buffer_size(buffers);
          asio::post(executor_, [handler = std::move(handler), n]() mutable { handler({}, n); });
        },
        token);
  }

  template <class Buffers, class Token>
  auto async_read_some(const Buffers& buffers, Token&& token) {
    return asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
        [this, buffers](auto handler) {
          boost::system::error_code error = asio::error::eof;
          std::size_t n = 0;
          if (!chunks_.empty()) {
            error = {};
            n = asio::buffer_copy(buffers, asio::buffer(chunks_.front()));
            chunks_.front().erase(0, n);
            if (chunks_.front().empty()) chunks_.pop_front();
          }
          asio::post(executor_,
                     [handler = std::move(handler), error, n]() mutable { handler(error, n); });
        },
        token);
  }

 private:
  executor_type executor_;
  std::deque<std::string> chunks_;
};

std::optional<TunnelFailure> tunnel_over_chunks(std::deque<std::string> chunks) {
  asio::io_context io;
  ChunkedStream stream(io.get_executor(), std::move(chunks));
  // Until the tunnel has run.
  std::optional<TunnelFailure> failure{TunnelFailure(asio::error::operation_aborted)};
  asio::co_spawn(io, open_tunnel(stream, "gw.example", 443, std::nullopt, untraced),
                 [&](std::exception_ptr e, Result<void, TunnelFailure> result) {
                   if (e) std::rethrow_exception(e);
                   failure.reset();
                   if (!result) failure = std::move(result).error();
                 });
  io.run();
  return failure;
}

TEST(OpenTunnel, TestsTheReplyAfterEachRead) {
  const std::string full_head = head_of_size(kTunnelReplyCapacity, "\r\n\r\n");
  const struct {
    const char* what;
    std::deque<std::string> chunks;
    std::optional<TunnelRefusal> refusal;  // nullopt: the tunnel opens
  } cases[] = {
      {"head in three reads", {"HTTP/1.1 200 OK\r\n", "Via: 1.1 proxy\r\n", "\r\n"}, {}},
      {"end split between reads", {"HTTP/1.0 200 OK\r\n\r", "\n"}, {}},
      {"full head in pieces",
       {full_head.substr(0, 100), full_head.substr(100, 8000), full_head.substr(8100)},
       {}},
      {"full buffer in pieces",
       {full_head.substr(0, 4096), std::string(4096, 'a')},
       TunnelRefusal::kHeadersTooLong},
      {"closed after part of a head", {"HTTP/1.1 200 OK\r\n"}, TunnelRefusal::kUnexpectedEof},
      {"407 needs no end", {"HTTP/1.1 407"}, TunnelRefusal::kAuthenticationRequired},
  };
  for (const auto& c : cases) {
    const auto failure = tunnel_over_chunks(c.chunks);
    if (!c.refusal) {
      EXPECT_FALSE(failure) << c.what << ": " << shown(failure);
    } else {
      ASSERT_TRUE(failure) << c.what;
      EXPECT_EQ(*failure, TunnelFailure(*c.refusal)) << c.what << ": " << shown(failure);
    }
  }
}

TEST(OpenTunnel, FailsWithTheReadError) {
  const Outcome outcome = run_tunnel({{}, Then::reset});
  ASSERT_TRUE(outcome.failure);
  // Wine's sockets now and then hand a reset on as the end of the stream.
  if (SMSOTP_RESET_MAY_READ_AS_END &&
      *outcome.failure == TunnelFailure(TunnelRefusal::kUnexpectedEof)) {
    GTEST_SKIP() << "the reset arrived as the end of the stream";
  }
  const auto* error = std::get_if<boost::system::error_code>(&*outcome.failure);
  ASSERT_TRUE(error) << shown(outcome.failure);
  EXPECT_EQ(*error, asio::error::connection_reset);
}

}  // namespace
}  // namespace smsotp::gateway::proxy

#pragma once
// The CONNECT tunnel through a proxy to an https target.

#include <array>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/system/error_code.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "common/result.h"
#include "gateway/proxy/tunnel_reply.h"
#include "gateway/proxy/tunnel_trace.h"
#include "trace/trace.h"

namespace smsotp::gateway::proxy {

// Writes the CONNECT request for host:port on `stream` (a connection to the proxy) and reads the
// reply head. On success the stream is a tunnel to the target, with nothing of the reply left
// unread. `host` is written as in a URL: an IPv6 address in brackets. The trace is shown the
// request and the reply as far as it was read, and why a reply that failed was not understood.
template <class AsyncStream>
boost::asio::awaitable<Result<void, TunnelFailure>> open_tunnel(
    AsyncStream& stream, std::string host, std::uint16_t port,
    std::optional<std::string> proxy_authorization, trace::Trace& trace) {
  namespace asio = boost::asio;
  boost::system::error_code error;
  auto token = asio::redirect_error(asio::use_awaitable, error);

  const std::string request = connect_request(host, port, proxy_authorization);
  trace.sent(request);
  co_await asio::async_write(stream, asio::buffer(request), token);
  if (error) co_return failure(TunnelFailure(error));

  std::array<char, kTunnelReplyCapacity> reply;
  std::size_t received = 0;
  const auto show_reply = [&] {
    if (received > 0) trace.received({reply.data(), received});
  };
  while (true) {
    received += co_await stream.async_read_some(
        asio::buffer(reply.data() + received, reply.size() - received), token);
    if (error) show_reply();
    // A proxy reached over TLS that closes without a TLS close_notify reads as closed, too.
    if (error == asio::error::eof) {
      if (trace.on()) {
        trace_reply_fault(trace, {reply.data(), received}, TunnelRefusal::kUnexpectedEof);
      }
      co_return failure(TunnelFailure(TunnelRefusal::kUnexpectedEof));
    }
    if (error) co_return failure(TunnelFailure(error));
    const TunnelVerdict verdict = check_tunnel_reply({reply.data(), received});
    if (verdict.reply != TunnelReply::kReadMore) show_reply();
    if (verdict.reply == TunnelReply::kOpen) co_return Result<void, TunnelFailure>{};
    if (verdict.reply == TunnelReply::kFailed) {
      if (trace.on()) trace_reply_fault(trace, {reply.data(), received}, verdict.refusal);
      co_return failure(TunnelFailure(verdict.refusal));
    }
  }
}

}  // namespace smsotp::gateway::proxy

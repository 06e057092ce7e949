// Arbitrary bytes as a proxy's reply to CONNECT, run through the tunnel's own read loop over an
// in-memory connection that delivers them in pieces of a chosen size and then closes.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/beast/_experimental/test/stream.hpp>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gateway/proxy/tunnel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace smsotp::gateway;
  using namespace smsotp::gateway::proxy;
  namespace asio = boost::asio;
  if (size == 0) return 0;
  // Small pieces find the cut-up heads; the top bit delivers everything in one read.
  const std::size_t piece = data[0] & 0x80 ? kTunnelReplyCapacity : 1 + data[0] % 64;
  const std::string_view reply(reinterpret_cast<const char*>(data) + 1, size - 1);

  smsotp::trace::Trace untraced;
  asio::io_context context;
  boost::beast::test::stream connection(context), proxy(context);
  connection.connect(proxy);
  connection.read_size(piece);
  connection.append(reply);
  connection.close_remote();

  std::optional<std::optional<TunnelFailure>> result;
  asio::co_spawn(
      context,
      [&]() -> asio::awaitable<void> {
        auto opened = co_await open_tunnel(connection, "gw.example", 443, std::nullopt, untraced);
        result.emplace();
        if (!opened) *result = std::move(opened).error();
      },
      asio::detached);
  context.run();

  if (!result) __builtin_trap();  // the loop must end once the reply has
  if (proxy.str() != connect_request("gw.example", 443, std::nullopt)) __builtin_trap();
  const std::size_t read = connection.nread_bytes();
  if (read > kTunnelReplyCapacity || read > reply.size()) __builtin_trap();
  const std::string_view head = reply.substr(0, read);
  if (!*result) {
    const bool ok = head.starts_with("HTTP/1.1 200") || head.starts_with("HTTP/1.0 200");
    if (!ok || !head.ends_with("\r\n\r\n")) __builtin_trap();  // opened on a head that is no 200
    return 0;
  }
  const auto* refusal = std::get_if<TunnelRefusal>(&**result);
  if (!refusal) __builtin_trap();  // an in-memory connection has no other failure
  if (*refusal == TunnelRefusal::kUnexpectedEof) {
    if (read != reply.size()) __builtin_trap();  // end of file before the bytes ran out
  } else if (*refusal == TunnelRefusal::kHeadersTooLong) {
    if (read != kTunnelReplyCapacity) __builtin_trap();
  }
  return 0;
}

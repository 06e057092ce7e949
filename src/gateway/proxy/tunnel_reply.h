#pragma once
// The bytes of a CONNECT tunnel: the request to the proxy, and the verdict on its reply so far.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace smsotp::gateway::proxy {

// The proxy's reply head must fit in this many bytes.
inline constexpr std::size_t kTunnelReplyCapacity = 8192;

// "CONNECT host:port HTTP/1.1\r\nHost: host:port\r\n", the "Proxy-Authorization" line when
// there is an authorization value, and "\r\n". `host` as in a URL (IPv6 in brackets).
std::string connect_request(std::string_view host, std::uint16_t port,
                            const std::optional<std::string>& proxy_authorization);

enum class TunnelReply { kOpen, kReadMore, kFailed };

struct TunnelVerdict {
  TunnelReply reply;
  std::string_view failure;  // the failure text when `failed`
};

// A 200 reply opens the tunnel once its head has ended; one that fills `kTunnelReplyCapacity`
// bytes first fails. A 407 fails at once, as does any other start.
TunnelVerdict check_tunnel_reply(std::string_view received);

inline constexpr std::string_view kTunnelEofText = "unexpected eof while tunneling";

}  // namespace smsotp::gateway::proxy

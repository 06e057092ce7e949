#pragma once
// The bytes of a CONNECT tunnel: the request to the proxy, and the verdict on its reply so far.

#include <boost/system/error_code.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace smsotp::gateway::proxy {

// The proxy's reply head must fit in this many bytes.
inline constexpr std::size_t kTunnelReplyCapacity = 8192;

// "CONNECT host:port HTTP/1.1\r\nHost: host:port\r\n", the "Proxy-Authorization" line when
// there is an authorization value, and "\r\n". `host` as in a URL (IPv6 in brackets).
std::string connect_request(std::string_view host, std::uint16_t port,
                            const std::optional<std::string>& proxy_authorization);

enum class TunnelReply { kOpen, kReadMore, kFailed };

// Why a proxy did not open the tunnel; the texts are in gateway/failure_texts.cpp.
enum class TunnelRefusal {
  kAuthenticationRequired,  // an HTTP/1.1 407 reply
  kUnsuccessful,            // any other reply that does not start as a 200
  kHeadersTooLong,          // a 200 head that does not end within kTunnelReplyCapacity bytes
  kUnexpectedEof,           // the proxy closed before its reply head ended
  kLast = kUnexpectedEof,
};

// Why a tunnel could not be opened: the proxy's refusal, or the error of a read or write.
using TunnelFailure = std::variant<TunnelRefusal, boost::system::error_code>;

struct TunnelVerdict {
  TunnelReply reply;
  TunnelRefusal refusal{};  // why, when the reply is kFailed
};

// A 200 reply opens the tunnel once its head has ended; one that fills `kTunnelReplyCapacity`
// bytes first fails. A 407 fails at once, as does any other start.
TunnelVerdict check_tunnel_reply(std::string_view received);

}  // namespace smsotp::gateway::proxy

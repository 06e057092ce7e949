#include "gateway/proxy/tunnel_reply.h"

namespace smsotp::gateway::proxy {

std::string connect_request(std::string_view host, std::uint16_t port,
                            const std::optional<std::string>& proxy_authorization) {
  const std::string authority = std::string(host) + ":" + std::to_string(port);
  std::string request = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n";
  if (proxy_authorization) request += "Proxy-Authorization: " + *proxy_authorization + "\r\n";
  return request + "\r\n";
}

TunnelVerdict check_tunnel_reply(std::string_view received) {
  if (received.starts_with("HTTP/1.1 200") || received.starts_with("HTTP/1.0 200")) {
    if (received.ends_with("\r\n\r\n")) return {TunnelReply::kOpen, {}};
    if (received.size() >= kTunnelReplyCapacity) {
      return {TunnelReply::kFailed, TunnelRefusal::kHeadersTooLong};
    }
    return {TunnelReply::kReadMore, {}};
  }
  if (received.starts_with("HTTP/1.1 407")) {
    return {TunnelReply::kFailed, TunnelRefusal::kAuthenticationRequired};
  }
  return {TunnelReply::kFailed, TunnelRefusal::kUnsuccessful};
}

}  // namespace smsotp::gateway::proxy

#include "gateway/url/host_port.h"

namespace smsotp::gateway::url {

std::string bracketed_host(const Host& host) {
  return host.kind == HostKind::kIpv6 ? '[' + host.text + ']' : host.text;
}

std::string host_port(const Host& host, std::uint16_t port) {
  return bracketed_host(host) + ':' + std::to_string(port);
}

std::string host_port(std::string_view address, bool ipv6, std::uint16_t port) {
  return host_port(
      Host{.kind = ipv6 ? HostKind::kIpv6 : HostKind::kDomain, .text = std::string(address)}, port);
}

}  // namespace smsotp::gateway::url

#pragma once
// Proxies as the tests expect them, written in one line each.

#include <optional>
#include <ostream>
#include <string>

#include "gateway/proxy/route.h"

namespace smsotp::gateway::proxy {

inline ProxyAddress proxy(std::string scheme, url::HostKind kind, std::string host,
                          std::uint16_t port, std::optional<ProxyCredentials> credentials = {}) {
  return {std::move(scheme), {kind, std::move(host)}, port, std::move(credentials)};
}

inline ProxyAddress http_proxy(std::string host, std::uint16_t port) {
  return proxy("http", url::HostKind::kDomain, std::move(host), port);
}

// Test output only; the program never prints a proxy.
inline void PrintTo(const ProxyAddress& p, std::ostream* os) {
  *os << p.scheme << "://";
  if (p.credentials) *os << p.credentials->username << ":" << p.credentials->password << "@";
  *os << p.host.text << ":" << p.port;
}

}  // namespace smsotp::gateway::proxy

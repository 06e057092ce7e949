#pragma once
// The server that a TLS connection must reach, as its certificate has to name it.

#include <string>

namespace smsotp::gateway::tls {

struct PeerName {
  // A domain, or an IP address without brackets ("127.0.0.1", "::1").
  std::string host;
  // An IP address is checked as an address and, as RFC 6066 asks, not sent as server name.
  bool ip_literal = false;
};

}  // namespace smsotp::gateway::tls

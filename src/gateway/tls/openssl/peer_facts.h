#pragma once

#include "gateway/tls/peer_report.h"

struct ssl_st;

namespace smsotp::gateway::tls {

// What the handshake of `connection` showed of the server, whether it succeeded or not: the
// version and suite once agreed, the chain as sent, and the verifier's verdict on it.
void describe_peer(const ssl_st* connection, PeerReport& into);

}  // namespace smsotp::gateway::tls

#pragma once

#include <boost/system/error_code.hpp>

#include "gateway/tls/handshake_failure.h"

struct ssl_st;

namespace smsotp::gateway::tls {

// What made the handshake of `connection` fail with `error`: the TLS library's reason, with the
// verify result when the certificate check failed ("certificate verify failed" with
// "certificate has expired").
HandshakeFailure handshake_failure(const ssl_st* connection,
                                   const boost::system::error_code& error);

}  // namespace smsotp::gateway::tls

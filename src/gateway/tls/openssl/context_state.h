#pragma once

#include <boost/asio/ssl/context.hpp>
#include <memory>
#include <optional>

#include "gateway/tls/context.h"
#include "gateway/tls/openssl/security_rules.h"
#include "gateway/tls/openssl/trust.h"

namespace smsotp::gateway::tls {

// Empty until prepare(): making the OpenSSL context reads the library's configuration and loads
// its providers, a few milliseconds that a plain-HTTP run has no use for.
struct Context::State {
  // Declared before the context that uses them, so that they go last.
  SecurityRules security;
  std::unique_ptr<Trust> trust;
  std::optional<boost::asio::ssl::context> ssl;
};

}  // namespace smsotp::gateway::tls

#pragma once
// The OpenSSL context, empty until prepare(): making it reads the library's configuration and
// loads its providers, a few milliseconds that a plain-HTTP run has no use for.

#include <boost/asio/ssl/context.hpp>
#include <memory>
#include <optional>

#include "gateway/tls/backend.h"
#include "gateway/tls/openssl/security_rules.h"
#include "gateway/tls/openssl/trust.h"

namespace smsotp::gateway::tls {

class OpensslContext final : public ContextHooks {
 public:
  Result<void, std::string> prepare() override;
  std::unique_ptr<StreamHooks> secure(boost::asio::ip::tcp::socket next) override;
  std::unique_ptr<StreamHooks> secure(Stream next) override;

 private:
  // Declared before the context that uses them, so that they go last.
  SecurityRules security_;
  std::unique_ptr<Trust> trust_;
  std::optional<boost::asio::ssl::context> ssl_;
};

}  // namespace smsotp::gateway::tls

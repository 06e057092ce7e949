#pragma once
// The OpenSSL context of one client, complete when it is made: the library's configuration read,
// the versions and rules set, the trust installed and the key log opened. Nothing in it changes
// after, so the connections only read it.

#include <boost/asio/ssl/context.hpp>
#include <memory>
#include <string>

#include "gateway/tls/backend.h"
#include "gateway/tls/openssl/key_log.h"
#include "gateway/tls/openssl/security_rules.h"
#include "gateway/tls/openssl/trust.h"

namespace smsotp::gateway::tls {

class OpensslContext final : public ContextHooks {
 public:
  // Fails with a description when OpenSSL cannot make the context (its configuration fails to
  // load, say) or the trust cannot be installed.
  static Result<std::unique_ptr<OpensslContext>, std::string> create();

  std::unique_ptr<StreamHooks> open_stream(boost::asio::ip::tcp::socket next) override;
  std::unique_ptr<StreamHooks> open_stream(Stream next) override;

  // The facts of a report that come from the context: the trust's source, the key log.
  void describe(PeerReport& into) const;

 private:
  explicit OpensslContext(ssl_ctx_st* context) : ssl_(context) {}

  // Declared before the context that uses them, so that they go last.
  SecurityRules security_;
  std::unique_ptr<Trust> trust_;
  std::unique_ptr<KeyLog> key_log_;
  boost::asio::ssl::context ssl_;
};

}  // namespace smsotp::gateway::tls

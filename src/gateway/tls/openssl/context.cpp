#include "gateway/tls/openssl/context.h"

#include <openssl/ssl.h>

#include "gateway/tls/openssl/error_text.h"

namespace smsotp::gateway::tls {

// The trust is read from files only when a handshake asks for an issuer, so there is nothing to
// open yet.
Result<std::unique_ptr<ContextHooks>, std::string> make_context_hooks() {
  return std::unique_ptr<ContextHooks>(std::make_unique<OpensslContext>());
}

std::string backend_library() { return OpenSSL_version(OPENSSL_VERSION); }

Result<void, std::string> OpensslContext::prepare() {
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  if (!context) return failure("cannot create the TLS context: " + openssl_error_text());
  ssl_.emplace(context);
  // TLS 1.0 to 1.2, under the configured security level except for the signatures that the
  // older versions cannot do without.
  SSL_CTX_set_min_proto_version(context, TLS1_VERSION);
  SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION);
  security_.install(context);
  SSL_CTX_set_options(context, SSL_OP_NO_COMPRESSION);
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);
  auto trust = Trust::install(context);
  if (!trust) {
    ssl_.reset();
    return failure(std::move(trust).error());
  }
  trust_ = std::move(*trust);
  return {};
}

}  // namespace smsotp::gateway::tls

#include "gateway/tls/openssl/context.h"

#include <openssl/ssl.h>

#include "gateway/tls/openssl/error_text.h"

namespace smsotp::gateway::tls {

Result<std::unique_ptr<ContextHooks>, std::string> make_context_hooks() {
  auto context = OpensslContext::create();
  if (!context) return failure(std::move(context).error());
  return std::unique_ptr<ContextHooks>(std::move(*context));
}

std::string backend_library() {
  return OpenSSL_version(OPENSSL_VERSION);
}

Result<std::unique_ptr<OpensslContext>, std::string> OpensslContext::create() {
  SSL_CTX* made = SSL_CTX_new(TLS_client_method());
  if (!made) return failure("cannot create the TLS context: " + openssl_error_text());
  std::unique_ptr<OpensslContext> context(new OpensslContext(made));
  // TLS 1.0 to 1.3, under the configured security level except for the signatures that the
  // versions below 1.2 cannot do without.
  SSL_CTX_set_min_proto_version(made, TLS1_VERSION);
  SSL_CTX_set_max_proto_version(made, TLS1_3_VERSION);
  context->security_.install(made);
  SSL_CTX_set_options(made, SSL_OP_NO_COMPRESSION);
  SSL_CTX_set_verify(made, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_session_cache_mode(made, SSL_SESS_CACHE_OFF);
  auto trust = Trust::install(made);
  if (!trust) return failure(std::move(trust).error());
  context->trust_ = std::move(*trust);
  context->key_log_ = KeyLog::install(made);
  return context;
}

void OpensslContext::describe(PeerReport& into) const {
  into.trust = trust_->source();
  if (key_log_) {
    for (std::string& note : key_log_->notes()) into.notes.push_back(std::move(note));
  }
}

}  // namespace smsotp::gateway::tls

#include "gateway/tls/context.h"

#include <openssl/ssl.h>

#include "gateway/tls/openssl/context_state.h"

namespace smsotp::gateway::tls {

Context::Context(std::unique_ptr<State> state) : state_(std::move(state)) {}
Context::~Context() = default;

Result<std::unique_ptr<Context>, std::string> Context::create() {
  std::unique_ptr<State> state;
  try {
    state = std::make_unique<State>();
  } catch (const boost::system::system_error& e) {
    return failure(std::string("cannot create the TLS context: ") + e.what());
  }
  SSL_CTX* context = state->ssl.native_handle();
  // TLS 1.0 to 1.2; the library's security level stays as configured, so it may still refuse
  // the older versions' weak signatures.
  SSL_CTX_set_min_proto_version(context, TLS1_VERSION);
  SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION);
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);
  auto trust = Trust::install(context);
  if (!trust) return failure(std::move(trust).error());
  state->trust = std::move(*trust);
  return std::unique_ptr<Context>(new Context(std::move(state)));
}

}  // namespace smsotp::gateway::tls

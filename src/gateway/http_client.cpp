#include "gateway/http_client.h"

#include <openssl/ssl.h>

#include "gateway/client_state.h"
#include "gateway/proxy/process_settings.h"

namespace smsotp::gateway {

Result<HttpClient, std::string> create_client() {
  namespace ssl = boost::asio::ssl;
  auto state = std::make_shared<ClientState>();
  try {
    state->tls = std::make_unique<ssl::context>(ssl::context::tls_client);
  } catch (const boost::system::system_error& e) {
    return failure(std::string("cannot create the TLS context: ") + e.what());
  }
  SSL_CTX* context = state->tls->native_handle();
  // TLS 1.0 to 1.2; the library's security level stays as configured, so it may still refuse
  // the older versions' weak signatures.
  SSL_CTX_set_min_proto_version(context, TLS1_VERSION);
  SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION);
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);
  auto trust = platform::TlsTrust::install(context);
  if (!trust) return failure(std::move(trust).error());
  state->trust = std::move(*trust);
  state->proxies = &proxy::system_proxies();
  state->no_proxy = proxy::read_no_proxy();
  return HttpClient{std::move(state)};
}

}  // namespace smsotp::gateway

#include "gateway/http_client.h"

#include "gateway/client_state.h"
#include "gateway/proxy/process_settings.h"

namespace smsotp::gateway {

Result<HttpClient, std::string> create_client() {
  auto state = std::make_shared<ClientState>();
  auto tls = tls::Context::create();
  if (!tls) return failure(std::move(tls).error());
  state->tls = std::move(*tls);
  state->proxies = &proxy::system_proxies();
  state->no_proxy = proxy::read_no_proxy();
  return HttpClient(std::move(state));
}

}  // namespace smsotp::gateway

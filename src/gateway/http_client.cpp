#include "gateway/http_client.h"

#include "gateway/client_state.h"
#include "gateway/exchange_trace.h"
#include "gateway/proxy/process_settings.h"

namespace smsotp::gateway {

Result<HttpClient, std::string> create_client(trace::Trace& trace) {
  auto state = std::make_shared<ClientState>();
  auto tls = tls::Context::create();
  if (!tls) return failure(std::move(tls).error());
  state->tls = std::move(*tls);
  state->proxies = &proxy::system_proxies();
  state->no_proxy = proxy::read_no_proxy(&state->no_proxy_variable);
  state->trace = &trace;
  if (trace.on()) {
    // The proxies' passwords, and the credentials made of them, are learnt where the client takes
    // them in, before any connection could show them.
    for (const auto& [scheme, proxy] : state->proxies->proxies) {
      if (!proxy.credentials) continue;
      trace.add_secret(proxy.credentials->password);
      if (const auto value = proxy.authorization()) trace.add_secret(value->substr(6));
    }
    state->proxy_sources = &proxy::system_proxy_sources();
    trace_proxy_settings(trace, *state);
  }
  return HttpClient(std::move(state));
}

}  // namespace smsotp::gateway

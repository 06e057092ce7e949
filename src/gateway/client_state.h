#pragma once
// What a client holds from its creation on: the TLS context with its library and trust set up,
// the proxy settings that every connection's route is chosen from, and the run's trace.

#include <memory>
#include <optional>

#include "common/option_table.h"
#include "gateway/http_client.h"
#include "gateway/proxy/choose_route.h"
#include "gateway/proxy/no_proxy.h"
#include "gateway/proxy/route.h"
#include "gateway/proxy/system_proxies.h"
#include "gateway/tls/context.h"
#include "trace/trace.h"

namespace smsotp::gateway {

struct ClientState {
  std::unique_ptr<tls::Context> tls;
  const proxy::ProxySettings* proxies = nullptr;
  std::optional<proxy::NoProxyList> no_proxy;
  trace::Trace* trace = nullptr;  // the run's, never null; off unless SMSOTP_TRACE asks
  const proxy::ProxySources* proxy_sources = nullptr;         // how `proxies` came to be
  const char* no_proxy_variable = options::kNoProxyVariable;  // the one `no_proxy` was read from
};

}  // namespace smsotp::gateway

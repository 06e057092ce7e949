#pragma once
// What a client holds from its creation on: the TLS context with its library and trust set up,
// and the proxy settings that every connection's route is chosen from.

#include <memory>
#include <optional>

#include "gateway/http_client.h"
#include "gateway/proxy/choose_route.h"
#include "gateway/proxy/no_proxy.h"
#include "gateway/proxy/route.h"
#include "gateway/tls/context.h"

namespace smsotp::gateway {

struct ClientState {
  std::unique_ptr<tls::Context> tls;
  const proxy::ProxySettings* proxies = nullptr;
  std::optional<proxy::NoProxyList> no_proxy;
};

}  // namespace smsotp::gateway

#pragma once
// What a client holds from its creation on: the TLS context with its trust, and the proxy
// settings that every connection's route is chosen from.

#include <boost/asio/ssl/context.hpp>
#include <memory>
#include <optional>

#include "gateway/http_client.h"
#include "gateway/proxy/choose_route.h"
#include "gateway/proxy/no_proxy.h"
#include "gateway/proxy/route.h"
#include "platform/tls_trust.h"

namespace smsotp::gateway {

struct ClientState {
  // Declared before the context that uses it, so that it goes last.
  std::unique_ptr<platform::TlsTrust> trust;
  std::unique_ptr<boost::asio::ssl::context> tls;
  const proxy::SystemProxies* proxies = nullptr;
  std::optional<proxy::NoProxyList> no_proxy;
};

}  // namespace smsotp::gateway

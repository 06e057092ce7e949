#pragma once
// The proxy settings of this process: the only place the proxy code reads the environment and
// the registry.

#include <optional>

#include "gateway/proxy/no_proxy.h"
#include "gateway/proxy/route.h"

namespace smsotp::gateway::proxy {

// The process's proxies, computed on first use from the environment, else the registry;
// concurrent first uses share one computation.
const ProxySettings& system_proxies();

// The bypass list from the process environment, read anew on each call.
std::optional<NoProxyList> read_no_proxy();

}  // namespace smsotp::gateway::proxy

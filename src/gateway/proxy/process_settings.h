#pragma once
// The proxy settings of this process: the only place the proxy code reads the environment and
// the registry.

#include <optional>

#include "gateway/proxy/no_proxy.h"
#include "gateway/proxy/route.h"
#include "gateway/proxy/system_proxies.h"

namespace smsotp::gateway::proxy {

// The process's proxies, computed on first use from the environment, else the registry;
// concurrent first uses share one computation.
const ProxySettings& system_proxies();

// How the process's proxies came to be, recorded as they were computed, for a trace.
const ProxySources& system_proxy_sources();

// The bypass list from the process environment, read anew on each call; `variable`, when given,
// is set to the name of the variable it came from.
std::optional<NoProxyList> read_no_proxy(const char** variable = nullptr);

}  // namespace smsotp::gateway::proxy

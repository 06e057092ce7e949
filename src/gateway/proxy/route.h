#pragma once
// Where a connection goes: directly to its target, or through a proxy from the user's settings.

#include <map>
#include <optional>
#include <string>

#include "gateway/proxy/proxy_address.h"

namespace smsotp::gateway::proxy {

// Scheme ("http", "https", or a registry protocol name) to proxy.
using SystemProxies = std::map<std::string, ProxyAddress>;

// nullopt: direct.
using Route = std::optional<ProxyAddress>;

}  // namespace smsotp::gateway::proxy

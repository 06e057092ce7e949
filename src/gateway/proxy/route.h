#pragma once
// Where a connection goes: directly to its target, or through a proxy from the user's settings.

#include <map>
#include <optional>
#include <string>

#include "gateway/proxy/proxy_address.h"
#include "gateway/proxy/proxy_override.h"

namespace smsotp::gateway::proxy {

// Scheme ("http", "https", or a registry protocol name) to proxy.
using SystemProxies = std::map<std::string, ProxyAddress>;

// The user's proxy settings as read once per process: the proxies, and the Internet Settings'
// bypass list when the proxies came from there.
struct ProxySettings {
  SystemProxies proxies;
  ProxyOverride registry_bypass;

  bool operator==(const ProxySettings&) const = default;
};

// nullopt: direct.
using Route = std::optional<ProxyAddress>;

}  // namespace smsotp::gateway::proxy

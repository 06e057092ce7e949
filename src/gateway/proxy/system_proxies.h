#pragma once
// The proxies of the user's settings: the proxy environment variables, else the registry text.

#include <optional>
#include <string>

#include "gateway/proxy/environment_lookup.h"
#include "gateway/proxy/route.h"

namespace smsotp::gateway::proxy {

// In this order, each later entry replacing an earlier one of the same scheme: "http" from
// HTTP_PROXY, else http_proxy (both ignored when REQUEST_METHOD is present, as under CGI, where
// HTTP_PROXY can be set by a client's "Proxy" header); "https" from HTTPS_PROXY, else
// https_proxy; both from ALL_PROXY, else all_proxy. Unset, non-UTF-8, blank and invalid values
// give nothing. The registry text is used only when no variable gave an entry, and with it the
// registry's bypass list.
ProxySettings compute_system_proxies(const EnvironmentLookup& environment,
                                     const std::optional<std::string>& registry_text,
                                     const std::optional<std::string>& registry_bypass = {});

}  // namespace smsotp::gateway::proxy

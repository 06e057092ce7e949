#pragma once
// The proxies of the user's settings: the proxy environment variables, else the registry text.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gateway/proxy/environment_lookup.h"
#include "gateway/proxy/route.h"

namespace smsotp::gateway::proxy {

// How the table came to be, for a trace; never read by the rules themselves. Values are shown
// with their user information hidden.
struct ProxySources {
  std::map<std::string, std::string> origin;  // scheme -> what gave its entry ("HTTPS_PROXY")
  std::vector<std::string> notes;  // one per setting looked at: what it gave, or why it was skipped
};

// In this order, each later entry replacing an earlier one of the same scheme: "http" from
// HTTP_PROXY, else http_proxy (both ignored when REQUEST_METHOD is present, as under CGI, where
// HTTP_PROXY can be set by a client's "Proxy" header); "https" from HTTPS_PROXY, else
// https_proxy; both from ALL_PROXY, else all_proxy. Unset, non-UTF-8, blank and invalid values
// give nothing. The registry text is used only when no variable gave an entry, and with it the
// registry's bypass list. When `sources` is given, what each setting gave or why it was passed
// over is recorded there.
ProxySettings compute_system_proxies(const EnvironmentLookup& environment,
                                     const std::optional<std::string>& registry_text,
                                     const std::optional<std::string>& registry_bypass = {},
                                     ProxySources* sources = nullptr);

// "http://proxy.example:3128", with " (with credentials)" when it has some; never the password.
std::string describe_proxy(const ProxyAddress& proxy);

}  // namespace smsotp::gateway::proxy

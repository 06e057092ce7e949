#include "gateway/proxy/system_proxies.h"

#include "common/utf8.h"
#include "gateway/proxy/proxy_address.h"
#include "gateway/proxy/registry_proxies.h"

namespace smsotp::gateway::proxy {

ProxySettings compute_system_proxies(const EnvironmentLookup& environment,
                                     const std::optional<std::string>& registry_text,
                                     const std::optional<std::string>& registry_bypass) {
  const auto from = [&](const char* name) -> std::optional<ProxyAddress> {
    const auto value = environment(name);
    if (!value || !utf8::is_valid(*value)) return std::nullopt;
    return parse_proxy_address(*value);
  };
  const auto first_of = [&](const char* upper, const char* lower) {
    auto proxy = from(upper);
    return proxy ? proxy : from(lower);
  };

  SystemProxies proxies;
  if (!environment("REQUEST_METHOD")) {
    if (auto proxy = first_of("HTTP_PROXY", "http_proxy")) proxies["http"] = *proxy;
  }
  if (auto proxy = first_of("HTTPS_PROXY", "https_proxy")) proxies["https"] = *proxy;
  if (auto proxy = first_of("ALL_PROXY", "all_proxy")) {
    proxies["http"] = *proxy;
    proxies["https"] = *proxy;
  }

  if (proxies.empty() && registry_text) {
    return {parse_registry_proxy_text(*registry_text),
            ProxyOverride(registry_bypass.value_or(std::string()))};
  }
  return {std::move(proxies), {}};
}

}  // namespace smsotp::gateway::proxy

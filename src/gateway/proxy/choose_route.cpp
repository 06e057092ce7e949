#include "gateway/proxy/choose_route.h"

namespace smsotp::gateway::proxy {

Route choose_route(const url::Url& target, const ProxySettings& settings,
                   const std::optional<NoProxyList>& no_proxy) {
  const std::string_view host = target.host ? std::string_view(target.host->text) : "";
  if (no_proxy && no_proxy->bypasses(host)) return std::nullopt;
  if (target.host && settings.registry_bypass.bypasses(*target.host)) return std::nullopt;
  const auto proxy = settings.proxies.find(target.scheme);
  if (proxy == settings.proxies.end()) return std::nullopt;
  return proxy->second;
}

}  // namespace smsotp::gateway::proxy

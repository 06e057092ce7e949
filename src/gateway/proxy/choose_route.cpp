#include "gateway/proxy/choose_route.h"

namespace smsotp::gateway::proxy {

Route choose_route(const url::Url& target, const SystemProxies& proxies,
                   const std::optional<NoProxyList>& no_proxy) {
  const std::string_view host = target.host ? std::string_view(target.host->text) : "";
  if (no_proxy && no_proxy->bypasses(host)) return std::nullopt;
  const auto proxy = proxies.find(target.scheme);
  if (proxy == proxies.end()) return std::nullopt;
  return proxy->second;
}

}  // namespace smsotp::gateway::proxy

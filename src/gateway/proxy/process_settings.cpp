#include "gateway/proxy/process_settings.h"

#include "gateway/proxy/system_proxies.h"
#include "platform/environment.h"
#include "platform/registry.h"

namespace smsotp::gateway::proxy {

const ProxySettings& system_proxies() {
  static const ProxySettings proxies =
      compute_system_proxies(platform::environment_variable, platform::registry_proxy_text(),
                             platform::registry_proxy_override());
  return proxies;
}

std::optional<NoProxyList> read_no_proxy() {
  return no_proxy_from(platform::environment_variable);
}

}  // namespace smsotp::gateway::proxy

#include "gateway/proxy/process_settings.h"

#include "gateway/proxy/system_proxies.h"
#include "platform/environment.h"
#include "platform/registry.h"

namespace smsotp::gateway::proxy {

namespace {

struct ProcessProxies {
  ProxySettings proxies;
  ProxySources sources;
};

const ProcessProxies& process_proxies() {
  static const ProcessProxies table = [] {
    ProcessProxies computed;
    computed.proxies =
        compute_system_proxies(platform::environment_variable, platform::registry_proxy_text(),
                               platform::registry_proxy_override(), &computed.sources);
    return computed;
  }();
  return table;
}

}  // namespace

const ProxySettings& system_proxies() {
  return process_proxies().proxies;
}

const ProxySources& system_proxy_sources() {
  return process_proxies().sources;
}

std::optional<NoProxyList> read_no_proxy(const char** variable) {
  return no_proxy_from(platform::environment_variable, variable);
}

}  // namespace smsotp::gateway::proxy

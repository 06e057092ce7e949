#pragma once

#include <optional>

#include "gateway/proxy/no_proxy.h"
#include "gateway/proxy/route.h"

namespace smsotp::gateway::proxy {

// Direct when the target's host is bypassed (by NO_PROXY, or by the registry's list when the
// proxies came from the registry) or no proxy is set for its scheme; otherwise that proxy.
Route choose_route(const url::Url& target, const ProxySettings& settings,
                   const std::optional<NoProxyList>& no_proxy);

}  // namespace smsotp::gateway::proxy

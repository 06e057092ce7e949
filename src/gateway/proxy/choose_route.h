#pragma once

#include <optional>

#include "gateway/proxy/no_proxy.h"
#include "gateway/proxy/route.h"

namespace smsotp::gateway::proxy {

// Direct when the target's host is bypassed or no proxy is set for its scheme; otherwise that
// proxy.
Route choose_route(const url::Url& target, const SystemProxies& proxies,
                   const std::optional<NoProxyList>& no_proxy);

}  // namespace smsotp::gateway::proxy

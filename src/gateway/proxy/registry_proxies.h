#pragma once
// The proxies named by the Internet Settings proxy text.

#include <string_view>

#include "gateway/proxy/route.h"

namespace smsotp::gateway::proxy {

// True when the text contains "://" after its first character and the text before the first
// "://" contains neither ':' nor '/'.
bool begins_with_scheme(std::string_view text);

// "proto=address;proto=address" sets one entry per part (an address without a scheme is taken
// as "http://" + address); any part that is not exactly one "=" pair, an empty one included,
// gives no entries at all. Without "=": "scheme://..." sets the entry for that scheme, and any
// other text sets "http" and "https" to "http://" + text. Addresses that are not valid proxies
// set nothing.
SystemProxies parse_registry_proxy_text(std::string_view text);

}  // namespace smsotp::gateway::proxy

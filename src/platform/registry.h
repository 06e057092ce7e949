#pragma once

#include <optional>
#include <string>

namespace smsotp::platform {

// The current user's Internet Settings proxy text ("ProxyServer" when "ProxyEnable" is 1), as
// UTF-8. Platforms without a registry have none.
std::optional<std::string> registry_proxy_text();

// The same settings' "ProxyOverride" text, the bypass list that goes with that proxy, as UTF-8;
// none when it is missing or not a string.
std::optional<std::string> registry_proxy_override();

}  // namespace smsotp::platform

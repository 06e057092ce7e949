#include "platform/registry.h"

namespace smsotp::platform {

std::optional<std::string> registry_proxy_text() {
  return std::nullopt;
}

std::optional<std::string> registry_proxy_override() {
  return std::nullopt;
}

}  // namespace smsotp::platform

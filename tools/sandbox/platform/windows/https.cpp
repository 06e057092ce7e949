/*
 * Refuses HTTPS on Windows: start_https ignores the folder and fails with https_unavailable's
 * text, which is always present, so it is dereferenced unchecked.
 */
#include "tools/sandbox/platform/https.h"

namespace smsotp::sandbox {

std::optional<std::string> https_unavailable() {
  return "--https is not available on Windows: its clients trust only the system's certificate "
         "store, and this tool will not ask you to add a certificate of its own there; use plain "
         "HTTP on loopback";
}

Result<Https, std::string> start_https(const std::optional<std::filesystem::path>&) {
  return failure(*https_unavailable());
}

}  // namespace smsotp::sandbox

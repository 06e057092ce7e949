#include "tools/sandbox/platform/descriptors.h"

namespace smsotp::sandbox {

// Sockets are handles here, bounded only by memory.
std::optional<std::size_t> free_descriptors() {
  return std::nullopt;
}

}  // namespace smsotp::sandbox

#include "tools/sandbox/platform/descriptors.h"

#include <sys/resource.h>

#include <filesystem>
#include <system_error>

namespace smsotp::sandbox {

std::optional<std::size_t> free_descriptors() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::nullopt;
  }
  // Listing the folder takes a descriptor of its own, which it lists too.
  std::size_t open = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
       it.increment(error)) {
    ++open;
  }
  if (error || open == 0) return std::nullopt;
  --open;
  const auto allowed = static_cast<std::size_t>(limit.rlim_cur);
  return allowed > open ? allowed - open : 0;
}

}  // namespace smsotp::sandbox

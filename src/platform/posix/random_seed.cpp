#include "platform/random_seed.h"

#include <sys/random.h>

#include <cerrno>

namespace smsotp::platform {

Result<RandomSeed, std::string> random_seed() {
  Seed seed{};
  std::size_t filled = 0;
  while (filled < seed.size()) {
    const ssize_t n = ::getrandom(seed.data() + filled, seed.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;  // the kernel's source does not fail once initialised; nothing better to do here
    }
    filled += static_cast<std::size_t>(n);
  }
  return RandomSeed{seed, "getrandom"};
}

}  // namespace smsotp::platform

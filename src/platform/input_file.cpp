// The reads of InputFile that every system shares, above its own read_some.
#include "platform/file_system.h"

namespace smsotp::platform {

Result<std::string, int> InputFile::read_up_to(std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t filled = 0;
  while (filled < count) {
    const auto got = read_some(bytes.data() + filled, count - filled);
    if (!got) return failure(got.error());
    if (*got == 0) break;
    filled += *got;
  }
  bytes.resize(filled);
  return bytes;
}

Result<std::string, int> InputFile::read_to_end() {
  std::string bytes;
  char chunk[8192];
  for (;;) {
    const auto got = read_some(chunk, sizeof chunk);
    if (!got) return failure(got.error());
    if (*got == 0) return bytes;
    bytes.append(chunk, *got);
  }
}

}  // namespace smsotp::platform

#include "platform/executable_path.h"

#include <vector>

#include "platform/windows/wide.h"

namespace smsotp::platform {

std::optional<std::string> executable_path() {
  std::vector<wchar_t> buffer(512);
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), size);
    if (length == 0) return std::nullopt;
    // A path that fills the buffer may have been cut short.
    if (length < size) return windows::narrow({buffer.data(), length});
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace smsotp::platform

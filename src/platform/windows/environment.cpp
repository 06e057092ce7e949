#include "platform/environment.h"

#include <vector>

#include "platform/windows/wide.h"

namespace smsotp::platform {

// Names are case-insensitive here: "http_proxy" finds HTTP_PROXY.
std::optional<std::string> environment_variable(const char* name) {
  const std::wstring wide_name = windows::widen(name);
  std::vector<wchar_t> buffer(256);
  for (;;) {
    // A set but empty variable also gives 0; only the error tells it from an unset one.
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), buffer.data(),
                                                   static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    // Too small a buffer gives the size needed, the terminating NUL included.
    if (length < buffer.size()) return windows::narrow({buffer.data(), length});
    buffer.resize(length);
  }
}

}  // namespace smsotp::platform

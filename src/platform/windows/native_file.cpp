#include "platform/native_file.h"

#include <windows.h>

namespace smsotp::platform {

void NativeFile::close() {
  const HANDLE handle = reinterpret_cast<HANDLE>(native_);
  if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
}

}  // namespace smsotp::platform

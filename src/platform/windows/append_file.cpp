#include "platform/append_file.h"

#include <algorithm>

#include "platform/windows/wide.h"

namespace smsotp::platform {

namespace {

HANDLE handle_of(std::intptr_t native) {
  return reinterpret_cast<HANDLE>(native);
}

}  // namespace

// FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end, as O_APPEND does. A new
// file takes the folder's inherited permissions, which on Windows are the user's own.
// No owner check and no FIFO: a named pipe without a server fails to open at once.
Result<AppendFile, AppendFile::OpenError> AppendFile::open(const std::string& path) {
  const HANDLE file = ::CreateFileW(windows::widen(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return failure(OpenError{OpenError::Kind::kSystem, static_cast<int>(::GetLastError())});
  }
  return AppendFile(reinterpret_cast<std::intptr_t>(file));
}

std::optional<AppendFile> AppendFile::standard_error() {
  return std::nullopt;
}

// Files are written as they come; `held_` stays empty.
Result<bool, int> AppendFile::append(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD wrote = 0;
    const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
    if (!::WriteFile(handle_of(file_.get()), bytes.data(), size, &wrote, nullptr)) {
      return failure(static_cast<int>(::GetLastError()));
    }
    bytes.remove_prefix(wrote);
  }
  return true;
}

}  // namespace smsotp::platform

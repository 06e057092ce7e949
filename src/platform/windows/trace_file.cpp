/*
 * Appends bytes to a file through a raw handle that a TraceFile owns and closes. The handle is
 * kept as an integer, where INVALID_HANDLE_VALUE means nothing is owned, the state a move leaves
 * behind. Appending reports no error, so bytes that cannot be written are lost silently.
 */
#include "platform/trace_file.h"

#include <utility>

#include "platform/windows/wide.h"

namespace smsotp::platform {

namespace {

HANDLE handle_of(std::intptr_t native) {
  return reinterpret_cast<HANDLE>(native);
}

void close(std::intptr_t native) {
  if (handle_of(native) != INVALID_HANDLE_VALUE) ::CloseHandle(handle_of(native));
}

}  // namespace

Result<TraceFile, int> TraceFile::open(const std::string& path) {
  // FILE_APPEND_DATA alone makes every write land at the end, as O_APPEND does.
  const HANDLE file = ::CreateFileW(windows::widen(path).c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failure(static_cast<int>(::GetLastError()));
  return TraceFile(reinterpret_cast<std::intptr_t>(file));
}

TraceFile::TraceFile(TraceFile&& other) noexcept
    : native_(std::exchange(other.native_, reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE))) {
}

TraceFile& TraceFile::operator=(TraceFile&& other) noexcept {
  // Without this test a self-move would close the handle and then keep its stale value.
  if (this != &other) {
    close(native_);
    native_ = std::exchange(other.native_, reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE));
  }
  return *this;
}

TraceFile::~TraceFile() {
  close(native_);
}

void TraceFile::append(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    // A write may take only part of the bytes, so the rest is tried again; zero taken must end the
    // loop, or it could spin forever.
    if (!::WriteFile(handle_of(native_), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) ||
        written == 0) {
      return;
    }
    bytes.remove_prefix(written);
  }
}

}  // namespace smsotp::platform

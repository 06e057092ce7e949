#include "platform/file_system.h"

#include "platform/windows/wide.h"

namespace smsotp::platform {

namespace {

// Readers, writers and deleters elsewhere are not shut out.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

// Opening the path, rather than asking for its attributes, follows a link to its target.
bool is_existing_file(const std::string& path) {
  // FILE_FLAG_BACKUP_SEMANTICS lets a folder open, so that it is told apart rather than failing.
  const windows::UniqueHandle file =
      windows::own_file(::CreateFileW(windows::widen(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) return false;
  BY_HANDLE_FILE_INFORMATION information{};
  return ::GetFileInformationByHandle(file.get(), &information) &&
         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string full_path(const std::string& path) {
  const std::wstring wide = windows::widen(path);
  const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD got = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (got == 0 || got >= size) return path;
  full.resize(got);
  return windows::narrow(full);
}

Result<InputFile, int> InputFile::open(const std::string& path) {
  const HANDLE file = ::CreateFileW(windows::widen(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failure(static_cast<int>(::GetLastError()));
  return InputFile(reinterpret_cast<std::intptr_t>(file));
}

namespace {

HANDLE handle_of(std::intptr_t native) {
  return reinterpret_cast<HANDLE>(native);
}

}  // namespace

Result<std::size_t, int> InputFile::read_some(char* into, std::size_t count) {
  DWORD got = 0;
  if (!::ReadFile(handle_of(file_.get()), into, static_cast<DWORD>(count), &got, nullptr)) {
    return failure(static_cast<int>(::GetLastError()));
  }
  return static_cast<std::size_t>(got);
}

Result<void, int> InputFile::rewind() {
  if (!::SetFilePointerEx(handle_of(file_.get()), LARGE_INTEGER{}, nullptr, FILE_BEGIN)) {
    return failure(static_cast<int>(::GetLastError()));
  }
  return {};
}

}  // namespace smsotp::platform

#include "platform/os_error.h"

#include <winsock2.h>

#include <memory>

#include "platform/windows/wide.h"

namespace smsotp::platform {

namespace {

struct LocalFreer {
  void operator()(wchar_t* text) const { ::LocalFree(text); }
};

}  // namespace

// Winsock codes, SChannel statuses and certificate statuses all have system messages; the
// statuses are HRESULTs whose top bit makes them negative as an int.
std::string os_error_text(int code) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  const std::unique_ptr<wchar_t, LocalFreer> owned(buffer);
  std::string message;
  if (length == 0) {
    message = "OS Error " + std::to_string(code) + " (FormatMessageW() returned error " +
              std::to_string(::GetLastError()) + ")";
  } else {
    // System messages end in "\r\n".
    std::wstring_view text(buffer, length);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
      text.remove_suffix(1);
    }
    message = windows::narrow(text);
  }
  return message + " (os error " + std::to_string(code) + ")";
}

OsErrorKind classify_os_error(int code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return OsErrorKind::kNotFound;
    case ERROR_ACCESS_DENIED:
    case WSAEACCES:
      return OsErrorKind::kPermissionDenied;
    case WSAECONNREFUSED:
      return OsErrorKind::kConnectionRefused;
    case WSAECONNRESET:
      return OsErrorKind::kConnectionReset;
    case WSAEHOSTUNREACH:
      return OsErrorKind::kHostUnreachable;
    case WSAENETUNREACH:
      return OsErrorKind::kNetworkUnreachable;
    case WSAECONNABORTED:
      return OsErrorKind::kConnectionAborted;
    case WSAENOTCONN:
      return OsErrorKind::kNotConnected;
    case WSAEADDRINUSE:
      return OsErrorKind::kAddrInUse;
    case WSAEADDRNOTAVAIL:
      return OsErrorKind::kAddrNotAvailable;
    case WSAENETDOWN:
      return OsErrorKind::kNetworkDown;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return OsErrorKind::kBrokenPipe;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return OsErrorKind::kAlreadyExists;
    case WSAEWOULDBLOCK:
      return OsErrorKind::kWouldBlock;
    case ERROR_DIRECTORY:
      return OsErrorKind::kNotADirectory;
    case ERROR_INVALID_PARAMETER:
      return OsErrorKind::kInvalidInput;
    case ERROR_INVALID_DATA:
      return OsErrorKind::kInvalidData;
    case WSAETIMEDOUT:
    case ERROR_SEM_TIMEOUT:
      return OsErrorKind::kTimedOut;
    case WSAEINTR:
      return OsErrorKind::kInterrupted;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return OsErrorKind::kStorageFull;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return OsErrorKind::kOutOfMemory;
    default:
      return OsErrorKind::kUncategorized;
  }
}

}  // namespace smsotp::platform

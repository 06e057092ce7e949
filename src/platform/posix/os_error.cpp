#include "platform/os_error.h"

#include <cerrno>
#include <cstring>

namespace smsotp::platform {

std::string os_error_text(int code) {
  char buffer[256];
  // The GNU strerror_r returns the message, which may or may not live in `buffer`.
  const char* message = strerror_r(code, buffer, sizeof buffer);
  return std::string(message) + " (os error " + std::to_string(code) + ")";
}

OsErrorKind classify_os_error(int code) {
  switch (code) {
    case ENOENT:
      return OsErrorKind::kNotFound;
    case EACCES:
    case EPERM:
      return OsErrorKind::kPermissionDenied;
    case ECONNREFUSED:
      return OsErrorKind::kConnectionRefused;
    case ECONNRESET:
      return OsErrorKind::kConnectionReset;
    case EHOSTUNREACH:
      return OsErrorKind::kHostUnreachable;
    case ENETUNREACH:
      return OsErrorKind::kNetworkUnreachable;
    case ECONNABORTED:
      return OsErrorKind::kConnectionAborted;
    case ENOTCONN:
      return OsErrorKind::kNotConnected;
    case EADDRINUSE:
      return OsErrorKind::kAddrInUse;
    case EADDRNOTAVAIL:
      return OsErrorKind::kAddrNotAvailable;
    case ENETDOWN:
      return OsErrorKind::kNetworkDown;
    case EPIPE:
      return OsErrorKind::kBrokenPipe;
    case EEXIST:
      return OsErrorKind::kAlreadyExists;
    case EAGAIN:
      return OsErrorKind::kWouldBlock;
    case ENOTDIR:
      return OsErrorKind::kNotADirectory;
    case EISDIR:
      return OsErrorKind::kIsADirectory;
    case EINVAL:
      return OsErrorKind::kInvalidInput;
    case ETIMEDOUT:
      return OsErrorKind::kTimedOut;
    case EINTR:
      return OsErrorKind::kInterrupted;
    case ENOSPC:
      return OsErrorKind::kStorageFull;
    case ENOMEM:
      return OsErrorKind::kOutOfMemory;
    case EMFILE:
    case ENFILE:
      return OsErrorKind::kUncategorized;
    default:
      return OsErrorKind::kUncategorized;
  }
}

}  // namespace smsotp::platform

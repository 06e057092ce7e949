#pragma once

#include <string>
#include <string_view>

namespace smsotp::platform {

// The system's message for an error code with the code itself: "Connection refused (os error 111)".
std::string os_error_text(int code);

// The portable kinds that the systems' error codes fall into.
enum class OsErrorKind {
  kNotFound,
  kPermissionDenied,
  kConnectionRefused,
  kConnectionReset,
  kHostUnreachable,
  kNetworkUnreachable,
  kConnectionAborted,
  kNotConnected,
  kAddrInUse,
  kAddrNotAvailable,
  kNetworkDown,
  kBrokenPipe,
  kAlreadyExists,
  kWouldBlock,
  kNotADirectory,
  kIsADirectory,
  kInvalidInput,
  kInvalidData,
  kTimedOut,
  kInterrupted,
  kStorageFull,
  kOutOfMemory,
  kUncategorized,
  kLast = kUncategorized,
};

// The kind of an error code; each system's half sorts its own codes.
OsErrorKind classify_os_error(int code);

// A kind's name, as dumps show it: "ConnectionRefused", "NotFound", ...
std::string_view os_error_kind_name(OsErrorKind kind);

// The name of an error code's kind.
std::string os_error_kind(int code);

}  // namespace smsotp::platform

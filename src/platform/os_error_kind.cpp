#include <array>
#include <cstddef>

#include "platform/os_error.h"

namespace smsotp::platform {

namespace {

struct KindRow {
  OsErrorKind kind;
  std::string_view name;
};

constexpr auto kKinds = std::to_array<KindRow>({
    {OsErrorKind::kNotFound, "NotFound"},
    {OsErrorKind::kPermissionDenied, "PermissionDenied"},
    {OsErrorKind::kConnectionRefused, "ConnectionRefused"},
    {OsErrorKind::kConnectionReset, "ConnectionReset"},
    {OsErrorKind::kHostUnreachable, "HostUnreachable"},
    {OsErrorKind::kNetworkUnreachable, "NetworkUnreachable"},
    {OsErrorKind::kConnectionAborted, "ConnectionAborted"},
    {OsErrorKind::kNotConnected, "NotConnected"},
    {OsErrorKind::kAddrInUse, "AddrInUse"},
    {OsErrorKind::kAddrNotAvailable, "AddrNotAvailable"},
    {OsErrorKind::kNetworkDown, "NetworkDown"},
    {OsErrorKind::kBrokenPipe, "BrokenPipe"},
    {OsErrorKind::kAlreadyExists, "AlreadyExists"},
    {OsErrorKind::kWouldBlock, "WouldBlock"},
    {OsErrorKind::kNotADirectory, "NotADirectory"},
    {OsErrorKind::kIsADirectory, "IsADirectory"},
    {OsErrorKind::kInvalidInput, "InvalidInput"},
    {OsErrorKind::kInvalidData, "InvalidData"},
    {OsErrorKind::kTimedOut, "TimedOut"},
    {OsErrorKind::kInterrupted, "Interrupted"},
    {OsErrorKind::kStorageFull, "StorageFull"},
    {OsErrorKind::kOutOfMemory, "OutOfMemory"},
    {OsErrorKind::kUncategorized, "Uncategorized"},
});

// Row i names kind i, and every kind has its row.
constexpr bool one_row_each() {
  if (kKinds.size() != static_cast<std::size_t>(OsErrorKind::kLast) + 1) return false;
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    if (static_cast<std::size_t>(kKinds[i].kind) != i) return false;
  }
  return true;
}
static_assert(one_row_each());

}  // namespace

std::string_view os_error_kind_name(OsErrorKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  return index < kKinds.size() ? kKinds[index].name : kKinds.back().name;
}

std::string os_error_kind(int code) {
  return std::string(os_error_kind_name(classify_os_error(code)));
}

}  // namespace smsotp::platform

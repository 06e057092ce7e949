#include "platform/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace smsotp::platform {

namespace {

// The bytes of `bytes` that went out before the file would have kept the caller waiting.
Result<std::size_t, int> write_without_waiting(int fd, std::string_view bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n < 0) return failure(errno);
    written += static_cast<std::size_t>(n);
  }
  return written;
}

}  // namespace

Result<AppendFile, AppendFile::OpenError> AppendFile::open(const std::string& path) {
  // O_NONBLOCK: a FIFO without a reader fails with ENXIO instead of waiting for one, and a FIFO
  // with one is never waited on when full. Regular files ignore it.
  int fd = -1;
  for (;;) {
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                0600);
    if (fd >= 0) break;
    if (errno == EINTR) continue;
    return failure(
        OpenError{errno == ENXIO ? OpenError::Kind::kNoReader : OpenError::Kind::kSystem, errno});
  }
  AppendFile file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return failure(OpenError{OpenError::Kind::kSystem, errno});
  // Devices (the null device, a terminal) are no place another user reads secrets from.
  if ((S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode)) && info.st_uid != ::geteuid()) {
    return failure(OpenError{OpenError::Kind::kOtherOwner, EPERM});
  }
  return file;
}

std::optional<AppendFile> AppendFile::standard_error() {
  struct stat info {};
  if (::fstat(STDERR_FILENO, &info) != 0 || S_ISREG(info.st_mode) || S_ISSOCK(info.st_mode)) {
    return std::nullopt;
  }
  // Opening the descriptor's link opens the pipe or device anew, where O_NONBLOCK is ours alone;
  // a pipe without a reader fails here, and the ordinary write then fails at once as well.
  const int fd = ::open("/proc/self/fd/2", O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  return AppendFile(fd);
}

Result<bool, int> AppendFile::append(std::string_view bytes) {
  const int fd = static_cast<int>(file_.get());
  if (!held_.empty()) {
    const auto written = write_without_waiting(fd, held_);
    if (!written) return failure(written.error());
    held_.erase(0, *written);
    if (!held_.empty()) return false;
  }
  const auto written = write_without_waiting(fd, bytes);
  if (!written) return failure(written.error());
  if (*written == 0 && !bytes.empty()) return false;
  held_.assign(bytes.substr(*written));
  return true;
}

}  // namespace smsotp::platform

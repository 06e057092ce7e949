#include "platform/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/utf8.h"
#include "platform/os_error.h"

namespace smsotp::platform {

namespace {

// Writes everything; the failure is the errno of the write that failed.
Result<void, int> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

Result<void, std::string> Console::write_line(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text);
  line.push_back('\n');
  const auto written = write_all(STDOUT_FILENO, line);
  if (written || written.error() == EBADF) return {};
  return failure(os_error_text(written.error()));
}

Result<std::string, std::string> Console::read_line() {
  while (!at_end_ && pending_.find('\n') == std::string::npos) {
    char chunk[4096];
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EBADF) {
        at_end_ = true;
        break;
      }
      return failure(os_error_text(errno));
    }
    if (n == 0) {
      at_end_ = true;
      break;
    }
    pending_.append(chunk, static_cast<std::size_t>(n));
  }
  const std::size_t end = pending_.find('\n');
  const std::size_t take = end == std::string::npos ? pending_.size() : end + 1;
  std::string line = pending_.substr(0, take);
  pending_.erase(0, take);
  if (!utf8::is_valid(line)) return failure(std::string("stream did not contain valid UTF-8"));
  return line;
}

void hold_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free descriptor, which is `fd` itself.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

void write_error_line(std::string_view text) {
  (void)write_all(STDERR_FILENO, text);
}

}  // namespace smsotp::platform

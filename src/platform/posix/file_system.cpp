#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace smsotp::platform {

bool is_existing_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

Result<InputFile, int> InputFile::open(const std::string& path) {
  for (;;) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) return InputFile(fd);
    if (errno != EINTR) return failure(errno);
  }
}

InputFile::InputFile(InputFile&& other) noexcept : native_(std::exchange(other.native_, -1)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    if (native_ >= 0) ::close(fd());
    native_ = std::exchange(other.native_, -1);
  }
  return *this;
}

InputFile::~InputFile() {
  if (native_ >= 0) ::close(fd());
}

Result<std::string, int> InputFile::read_up_to(std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t filled = 0;
  while (filled < count) {
    const ssize_t n = ::read(fd(), bytes.data() + filled, count - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure(errno);
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  bytes.resize(filled);
  return bytes;
}

Result<std::string, int> InputFile::read_to_end() {
  std::string bytes;
  char chunk[8192];
  for (;;) {
    const ssize_t n = ::read(fd(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure(errno);
    }
    if (n == 0) return bytes;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
}

Result<void, int> InputFile::rewind() {
  if (::lseek(fd(), 0, SEEK_SET) < 0) return failure(errno);
  return {};
}

}  // namespace smsotp::platform

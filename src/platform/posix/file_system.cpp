#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace smsotp::platform {

bool is_existing_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::string full_path(const std::string& path) {
  if (path.starts_with('/')) return path;
  char buffer[4096];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return path;
  std::string full(buffer);
  if (!full.ends_with('/')) full += '/';
  return full + path;
}

Result<InputFile, int> InputFile::open(const std::string& path) {
  for (;;) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) return InputFile(fd);
    if (errno != EINTR) return failure(errno);
  }
}

Result<std::size_t, int> InputFile::read_some(char* into, std::size_t count) {
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(file_.get()), into, count);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return failure(errno);
  }
}

Result<void, int> InputFile::rewind() {
  if (::lseek(static_cast<int>(file_.get()), 0, SEEK_SET) < 0) return failure(errno);
  return {};
}

}  // namespace smsotp::platform

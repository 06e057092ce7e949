#pragma once
// Files named by the configuration: an existence test and a file opened for reading. Errors are
// the operating system's codes (errno, or Windows' error codes), to be rendered with os_error.h.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/result.h"
#include "platform/native_file.h"

namespace smsotp::platform {

// True when the attributes of `path` can be read, a link being followed to its target, and it
// is not a directory.
bool is_existing_file(const std::string& path);

// `path` joined to the working directory when it is relative; `path` itself when that fails.
std::string full_path(const std::string& path);

// A file open for reading; other processes may go on reading, writing or deleting it.
class InputFile {
 public:
  static Result<InputFile, int> open(const std::string& path);

  // Reads until `count` bytes or the end of the file, whichever comes first.
  Result<std::string, int> read_up_to(std::size_t count);
  // Everything from the current position to the end of the file.
  Result<std::string, int> read_to_end();
  // Goes back to the start of the file.
  Result<void, int> rewind();

 private:
  explicit InputFile(std::intptr_t native) : file_(native) {}
  // One read of the system into `into`: how many bytes it gave, 0 at the end of the file.
  Result<std::size_t, int> read_some(char* into, std::size_t count);

  NativeFile file_;
};

}  // namespace smsotp::platform

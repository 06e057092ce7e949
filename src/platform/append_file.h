#pragma once
// A file that lines are added to at its end, for logs that other runs and tools append to as
// well. A new file is created readable by its owner only, since what goes into such logs can
// be secret. Errors are the operating system's codes, to be rendered with os_error.h.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/native_file.h"

namespace smsotp::platform {

class AppendFile {
 public:
  // Opens `path` for appending, creating it when it does not exist.
  static Result<AppendFile, int> open(const std::string& path);

  // Adds all of `bytes` at the end of the file, with as few writes as the system allows, so
  // that a line from another writer does not land inside it.
  Result<void, int> append(std::string_view bytes);

 private:
  explicit AppendFile(std::intptr_t native) : file_(native) {}

  NativeFile file_;
};

}  // namespace smsotp::platform

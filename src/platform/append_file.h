#pragma once
// A file that lines are added to at its end, for logs that other runs and tools append to as
// well: the trace and the TLS key log. Such a log watches a run and must never hold it: the file
// is opened without waiting (a FIFO that no process reads fails at once rather than waiting for
// a reader) and written without waiting (what the file cannot take at once is dropped, and the
// caller told). A new file is created readable by its owner only, since what goes into such logs
// can be secret, and on Linux an existing file or FIFO that another user owns is refused, as
// that user could read it. Windows: the file is opened and written as any other, since its pipes
// and files are not waited on by these logs in practice. Errors are the operating system's
// codes, to be rendered with os_error.h.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/native_file.h"

namespace smsotp::platform {

class AppendFile {
 public:
  struct OpenError {
    enum class Kind {
      kSystem,      // `code` says why
      kNoReader,    // a FIFO (or device) that no process has open for reading
      kOtherOwner,  // an existing file or FIFO that belongs to another user
    };
    Kind kind = Kind::kSystem;
    int code = 0;
  };

  // Opens `path` for appending, creating it when it does not exist.
  static Result<AppendFile, OpenError> open(const std::string& path);

  // Standard error as such a file, where the ordinary writes could wait on it: on Linux a pipe,
  // FIFO or terminal gets an open description of its own, so that its mode never reaches the
  // other processes that share the stream. Nullopt where the ordinary write serves: a regular
  // file or none, a socket (which cannot be opened again), and on Windows, whose console takes
  // characters rather than bytes.
  static std::optional<AppendFile> standard_error();

  // Adds `bytes` at the end of the file, with as few writes as the system allows, so that a line
  // from another writer does not land inside it. True once they are written, or their rest is
  // held for the next call when the file took only part of them; false, having written none of
  // them, when the file would have kept the caller waiting (a pipe that nobody drains).
  Result<bool, int> append(std::string_view bytes);

 private:
  explicit AppendFile(std::intptr_t native) : file_(native) {}

  NativeFile file_;
  std::string held_;  // the rest of a block the file took only part of
};

}  // namespace smsotp::platform

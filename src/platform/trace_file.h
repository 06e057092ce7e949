#pragma once
// The file a trace is appended to. Errors are the operating system's codes (os_error.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"

namespace smsotp::platform {

class TraceFile {
 public:
  // Opens `path` (UTF-8) for appending, creating it when missing: readable and writable by its
  // owner only on Linux, a wide path on Windows. Others may go on reading it meanwhile.
  static Result<TraceFile, int> open(const std::string& path);

  TraceFile(TraceFile&& other) noexcept;
  TraceFile& operator=(TraceFile&& other) noexcept;
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;
  ~TraceFile();

  // Appends every byte; a failure is dropped, as a trace must not change the run it watches.
  void append(std::string_view bytes);

 private:
  explicit TraceFile(std::intptr_t native) : native_(native) {}
  std::intptr_t native_ = -1;  // the descriptor, or the Windows handle
};

}  // namespace smsotp::platform

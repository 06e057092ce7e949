#include "platform/standard_streams.h"

#include "platform/console.h"
#include "platform/windows/wide.h"

namespace smsotp::platform {

namespace {

// Null or invalid: the process was started without this stream.
bool is_open(HANDLE stream) {
  return stream != nullptr && stream != INVALID_HANDLE_VALUE;
}

bool is_console(HANDLE stream) {
  DWORD mode = 0;
  return ::GetConsoleMode(stream, &mode) != 0;
}

bool is_high_surrogate(wchar_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

// Whether a failed read is the end of the input: the writer of a pipe has gone, or the stream
// was never open.
bool is_end_of_input(DWORD error) {
  return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF || error == ERROR_INVALID_HANDLE;
}

Result<std::string, int> read_console(HANDLE stream) {
  std::wstring units;
  for (;;) {
    wchar_t chunk[1024];
    DWORD got = 0;
    if (!::ReadConsoleW(stream, chunk, 1024, &got, nullptr)) {
      return failure(static_cast<int>(::GetLastError()));
    }
    units.append(chunk, got);
    // A character beyond U+FFFF may be split between two reads; its second half is there
    // already, and the two must be converted together.
    if (got == 0 || !is_high_surrogate(units.back())) return windows::narrow(units);
  }
}

// A console takes characters, whatever its code page; a pipe or a file takes the UTF-8 bytes
// as they are, with no line-end translation. Returns 0 or the error code of the failure.
DWORD write_all(HANDLE stream, std::string_view bytes) {
  if (!is_open(stream)) return ERROR_INVALID_HANDLE;
  if (is_console(stream)) {
    const std::wstring wide = windows::widen(bytes);
    std::wstring_view text = wide;
    while (!text.empty()) {
      DWORD written = 0;
      if (!::WriteConsoleW(stream, text.data(), static_cast<DWORD>(text.size()), &written,
                           nullptr)) {
        return ::GetLastError();
      }
      text.remove_prefix(written);
    }
    return 0;
  }
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!::WriteFile(stream, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
      return ::GetLastError();
    }
    bytes.remove_prefix(written);
  }
  return 0;
}

}  // namespace

Result<void, int> write_standard(OutputStream stream, std::string_view bytes) {
  const DWORD error = write_all(
      ::GetStdHandle(stream == OutputStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE),
      bytes);
  // A stream that was never open drops what is written to it.
  if (error == 0 || error == ERROR_INVALID_HANDLE) return {};
  return failure(static_cast<int>(error));
}

Result<std::string, int> read_standard_input() {
  const HANDLE stream = ::GetStdHandle(STD_INPUT_HANDLE);
  if (!is_open(stream)) return std::string();
  if (is_console(stream)) return read_console(stream);
  char chunk[4096];
  DWORD got = 0;
  if (!::ReadFile(stream, chunk, sizeof chunk, &got, nullptr)) {
    const DWORD error = ::GetLastError();
    if (is_end_of_input(error)) return std::string();
    return failure(static_cast<int>(error));
  }
  return std::string(chunk, got);
}

// Handles are not numbered from the lowest free one, so no file or socket can take a standard
// stream's place.
void hold_standard_streams() {}

}  // namespace smsotp::platform

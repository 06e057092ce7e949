#include "platform/console.h"

#include "common/utf8.h"
#include "platform/os_error.h"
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

// A console takes characters, whatever its code page; a pipe or a file takes the UTF-8 bytes
// as they are, with no line-end translation. Returns 0 or the error code of the failure.
DWORD write_all(DWORD which, std::string_view bytes) {
  const HANDLE stream = ::GetStdHandle(which);
  if (!is_open(stream)) return ERROR_INVALID_HANDLE;
  if (is_console(stream)) {
    std::wstring_view text;
    const std::wstring wide = windows::widen(bytes);
    text = wide;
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

// Whether a failed read is the end of the input: the writer of a pipe has gone, or the stream
// was never open.
bool is_end_of_input(DWORD error) {
  return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF || error == ERROR_INVALID_HANDLE;
}

}  // namespace

Result<void, std::string> Console::write_line(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text);
  line.push_back('\n');
  const DWORD error = write_all(STD_OUTPUT_HANDLE, line);
  if (error == 0 || error == ERROR_INVALID_HANDLE) return {};
  return failure(os_error_text(static_cast<int>(error)));
}

Result<std::string, std::string> Console::read_line() {
  const HANDLE stream = ::GetStdHandle(STD_INPUT_HANDLE);
  if (!is_open(stream)) at_end_ = true;
  const bool console = !at_end_ && is_console(stream);
  // A surrogate pair may be split across two console reads; its first half waits here.
  std::wstring held;
  while (!at_end_ && pending_.find('\n') == std::string::npos) {
    DWORD got = 0;
    if (console) {
      wchar_t chunk[1024];
      if (!::ReadConsoleW(stream, chunk, 1024, &got, nullptr)) {
        return failure(os_error_text(static_cast<int>(::GetLastError())));
      }
      held.append(chunk, got);
      const bool split = !held.empty() && held.back() >= 0xD800 && held.back() <= 0xDBFF;
      pending_ += windows::narrow(std::wstring_view(held).substr(0, held.size() - split));
      held.erase(0, held.size() - split);
    } else {
      char chunk[4096];
      if (!::ReadFile(stream, chunk, sizeof chunk, &got, nullptr)) {
        const DWORD error = ::GetLastError();
        if (!is_end_of_input(error)) return failure(os_error_text(static_cast<int>(error)));
        got = 0;
      }
      pending_.append(chunk, got);
    }
    if (got == 0) at_end_ = true;
  }
  pending_ += windows::narrow(held);
  const std::size_t end = pending_.find('\n');
  const std::size_t take = end == std::string::npos ? pending_.size() : end + 1;
  std::string line = pending_.substr(0, take);
  pending_.erase(0, take);
  if (!utf8::is_valid(line)) return failure(std::string("stream did not contain valid UTF-8"));
  return line;
}

// Handles are not numbered from the lowest free one, so no file or socket can take a standard
// stream's place.
void hold_standard_streams() {}

void write_error_line(std::string_view text) {
  (void)write_all(STD_ERROR_HANDLE, text);
}

}  // namespace smsotp::platform

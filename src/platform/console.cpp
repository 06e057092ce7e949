#include "platform/console.h"

#include "platform/append_file.h"
#include "platform/os_error.h"
#include "platform/standard_streams.h"

namespace smsotp::platform {

Result<void, std::string> Console::write_line(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text);
  line.push_back('\n');
  const auto written = write_standard(OutputStream::kOutput, line);
  if (!written) return failure(os_error_text(written.error()));
  return {};
}

Result<std::string, std::string> Console::read_line() {
  while (!input_.has_line()) {
    const auto bytes = read_standard_input();
    if (!bytes) return failure(os_error_text(bytes.error()));
    if (bytes->empty()) {
      input_.end();
    } else {
      input_.add(*bytes);
    }
  }
  return input_.take_line();
}

void write_error_text(std::string_view text) {
  (void)write_standard(OutputStream::kError, text);
}

bool write_error_text_without_waiting(std::string_view text) {
  static std::optional<AppendFile> side = AppendFile::standard_error();
  if (!side) return write_standard(OutputStream::kError, text).has_value();
  const auto written = side->append(text);
  return written && *written;
}

}  // namespace smsotp::platform

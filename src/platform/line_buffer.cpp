#include "platform/line_buffer.h"

#include "common/utf8.h"

namespace smsotp::platform {

void LineBuffer::add(std::string_view bytes) {
  pending_.append(bytes);
}

void LineBuffer::end() {
  ended_ = true;
}

bool LineBuffer::has_line() const {
  return ended_ || pending_.find('\n') != std::string::npos;
}

Result<std::string, std::string> LineBuffer::take_line() {
  const std::size_t end = pending_.find('\n');
  const std::size_t take = end == std::string::npos ? pending_.size() : end + 1;
  std::string line = pending_.substr(0, take);
  pending_.erase(0, take);
  if (!utf8::is_valid(line)) return failure(std::string(utf8::kInvalidInputText));
  return line;
}

}  // namespace smsotp::platform

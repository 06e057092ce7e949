#include "platform/line_buffer.h"

#include <utility>

#include "common/utf8.h"

namespace smsotp::platform {

void LineBuffer::add(std::string_view bytes) {
  pending_.append(bytes);
  search();
}

void LineBuffer::end() {
  ended_ = true;
}

bool LineBuffer::has_line() const {
  return ended_ || line_end_ != std::string::npos;
}

Result<std::string, std::string> LineBuffer::take_line() {
  const std::size_t take = line_end_ == std::string::npos ? pending_.size() : line_end_ + 1;
  // The line keeps the buffer's storage and only what follows it is copied: after a long line
  // that is at most one read.
  std::string line = std::move(pending_);
  pending_ = line.substr(take);
  line.resize(take);
  searched_ = 0;
  line_end_ = std::string::npos;
  search();
  if (!utf8::is_valid(line)) return failure(std::string(utf8::kInvalidInputText));
  return line;
}

void LineBuffer::search() {
  if (line_end_ != std::string::npos) return;
  const std::size_t found = pending_.find('\n', searched_);
  const std::size_t end = found == std::string::npos ? pending_.size() : found + 1;
  bytes_searched_ += end - searched_;
  searched_ = end;
  line_end_ = found;
}

}  // namespace smsotp::platform

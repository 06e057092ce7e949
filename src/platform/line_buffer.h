#pragma once
// Bytes read from an input, handed out one line at a time. The console cuts its lines here on
// every system, so that line ends, the end of input and invalid UTF-8 read the same everywhere.

#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"

namespace smsotp::platform {

class LineBuffer {
 public:
  // Bytes as they were read, in order; a line may be split across any number of them.
  void add(std::string_view bytes);
  // Nothing more will come.
  void end();

  // Whether take_line() can answer without more input: a "\n" is held, or the input ended.
  bool has_line() const;

  // The bytes up to and including the first "\n", or all that is left once the input ended
  // (nothing at all after the last line). The line leaves the buffer even when it fails with
  // utf8::kInvalidInputText for not being UTF-8.
  Result<std::string, std::string> take_line();

  // How many bytes the search for line ends has looked at so far. Each byte is looked at once
  // until a line is taken, so a line that arrives in many reads costs time in proportion to its
  // length; the count lets a test hold the buffer to that.
  std::size_t bytes_searched() const { return bytes_searched_; }

 private:
  // Looks for the first "\n" in the bytes not searched yet.
  void search();

  std::string pending_;
  std::size_t searched_ = 0;                  // leading bytes of pending_ already searched
  std::size_t line_end_ = std::string::npos;  // where the first "\n" is, once found
  std::size_t bytes_searched_ = 0;
  bool ended_ = false;
};

}  // namespace smsotp::platform

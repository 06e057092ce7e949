#pragma once
// Bytes read from an input, handed out one line at a time. The console cuts its lines here on
// every system, so that line ends, the end of input and invalid UTF-8 read the same everywhere.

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

 private:
  std::string pending_;
  bool ended_ = false;
};

}  // namespace smsotp::platform

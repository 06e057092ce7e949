#pragma once
// The only code that touches standard input and output. Every line is one write ending in a
// line feed; nothing is buffered, so each line is flushed as it is written.

#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/line_buffer.h"

namespace smsotp::platform {

class Console {
 public:
  // Writes `text` followed by "\n". Output that is not open at all drops the line; any other
  // failure gives the system's text of its cause.
  Result<void, std::string> write_line(std::string_view text);

  // Reads up to and including the next "\n", or to the end of input. Input that is not open
  // reads as the end of input. Fails with the cause's text, e.g. "stream did not contain valid
  // UTF-8".
  Result<std::string, std::string> read_line();

 private:
  LineBuffer input_;  // bytes read past the last line handed out
};

// Keeps descriptors 0 to 2 from being taken by the sockets and files the program opens later,
// where console writes would land. A stream that is not open at all is pointed at the null
// device, so reads still see the end of input at once and writes still vanish. Call first.
void hold_standard_streams();

// Writes a whole line to standard error, ignoring failures.
void write_error_text(std::string_view text);

// Writes whole lines to standard error for a side channel that must never hold the run (the
// trace): false when they were dropped, the stream having been about to keep the caller waiting
// (a pipe that nobody drains), or when the write failed. See AppendFile::standard_error for
// where the ordinary write serves instead.
bool write_error_text_without_waiting(std::string_view text);

}  // namespace smsotp::platform

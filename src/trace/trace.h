#pragma once
// The trace of a run (SMSOTP_TRACE): a side channel with one gate. Lines are marked "* " for
// what the program did or decided, "> " for bytes it sent and "< " for bytes it received, each
// after the milliseconds since the trace began (and the process id, where runs may share the
// destination). Every block is masked here, whole, in the one place that writes it, so that no
// caller can let a secret through; then it is split into lines and escaped.
//
// Off (the default), a trace formats, allocates and writes nothing: a note's format string is
// formatted, and a callable called, only when the trace is on.
//
// Calls come one after another (the main thread waits while the workers send), except after a
// time limit's cut-off, when an abandoned exchange may still call while the run ends: close()
// ends the trace, and every call after it is dropped. A destination that would keep a write
// waiting never holds the caller: its lines are dropped and counted, and the count is the
// closing line.

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "trace/masking.h"

namespace smsotp::trace {

// Where the lines go; the entry point supplies it. Each call is one whole number of lines.
class TraceOutput {
 public:
  virtual ~TraceOutput() = default;
  // Writes `lines` without ever waiting; false when they were not all written (the destination
  // would have kept the caller waiting, or failed).
  virtual bool write(std::string_view lines) = 0;
};

class Trace {
 public:
  Trace();  // off
  // `process_id` goes into the first line, and before every line when `process_on_every_line`
  // (a file that concurrent runs may append to).
  Trace(std::unique_ptr<TraceOutput> output, std::uint64_t process_id, bool process_on_every_line);
  Trace(Trace&&) noexcept;
  Trace& operator=(Trace&&) noexcept;
  ~Trace();

  bool on() const { return sink_ != nullptr; }

  // One "* " line (a line feed inside starts another).
  void note(std::string_view text) {
    if (on()) emit('*', text, {});
  }
  template <class... Args>
  void note(fmt::format_string<Args...> format, Args&&... args) {
    if (on()) emit('*', fmt::format(format, std::forward<Args>(args)...), {});
  }
  template <class Make>
  requires std::invocable<Make&>
  void note(Make&& make) {
    if (on()) emit('*', make(), {});
  }
  // One "> " or "< " line per line of `bytes`; a CR LF or LF ends a line. The block is masked
  // whole first; `cut` tells where it was cut out of a longer stream.
  void sent(std::string_view bytes) {
    if (on()) emit('>', bytes, {});
  }
  void received(std::string_view bytes, Cut cut = {}) {
    if (on()) emit('<', bytes, cut);
  }

  // A value that must never show, such as a password, in every form it may take (masking.h).
  // Call where the secret is born, before the first exchange. Kept only while the trace is on.
  void add_secret(std::string_view secret);

  // The first line: `text`, then the wall-clock time the trace began (UTC) and the process id.
  void start(std::string_view text);

  // Ends the trace with `last_lines` (the reason the run ended), then, if any were lost, a line
  // that says how many. Every call after it writes nothing, from whichever thread.
  void close(std::string_view last_lines);

 private:
  struct Sink;

  void emit(char marker, std::string_view bytes, Cut cut);

  std::unique_ptr<Sink> sink_;
};

}  // namespace smsotp::trace

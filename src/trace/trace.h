#pragma once
// The trace of a run (SMSOTP_TRACE): a side channel with one gate. Lines are marked "* " for
// what the program did or decided, "> " for bytes it sent and "< " for bytes it received, each
// after the milliseconds since the trace began. Every line is masked here, in the one place
// that writes it, so that no caller can let a secret through.
//
// Off (the default), a trace formats, allocates and writes nothing: give `note` a callable and
// it is called only when the trace is on. The run makes one trace and hands it down; its
// calls come one after another (the main thread waits while the workers send), never at once.

#include <fmt/format.h>

#include <chrono>
#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace smsotp::trace {

// Where the lines go; the entry point supplies it. Each call is one whole number of lines.
class TraceOutput {
 public:
  virtual ~TraceOutput() = default;
  virtual void write(std::string_view lines) = 0;
};

// Where a block of received bytes was cut out of its stream.
struct Cut {
  bool head = false;  // the bytes begin mid-stream
  bool tail = false;  // the stream went on (or should have) after them
};

class Trace {
 public:
  Trace() = default;  // off
  explicit Trace(std::unique_ptr<TraceOutput> output);

  bool on() const { return output_ != nullptr; }

  // One "* " line (a line feed inside starts another).
  void note(std::string_view text) {
    if (on()) emit('*', text);
  }
  // One "* " line from a format string, formatted only when the trace is on.
  template <class Arg, class... Args>
  void note(fmt::format_string<Arg, Args...> format, Arg&& arg, Args&&... args) {
    if (on()) emit('*', fmt::format(format, std::forward<Arg>(arg), std::forward<Args>(args)...));
  }
  template <class Make>
  requires std::invocable<Make&>
  void note(Make&& make) {
    if (on()) made('*', make);
  }
  // One "> " or "< " line per line of `bytes`; a CR LF or LF ends a line.
  void sent(std::string_view bytes) {
    if (on()) emit('>', bytes);
  }
  // `cut` tells where the bytes were cut out of their stream: at their start, at their end.
  void received(std::string_view bytes, Cut cut = {}) {
    (void)cut;
    if (on()) emit('<', bytes);
  }

  // A value that must never show, such as a password: from now on each occurrence in a line is
  // written "***". Kept only while the trace is on.
  void add_secret(std::string_view secret);

 private:
  // Out of line and cold, so that a trace's code stays off the pages a run without one touches.
  [[gnu::cold]] void emit(char marker, std::string_view bytes);
  template <class Make>
  [[gnu::cold, gnu::noinline]] void made(char marker, Make& make) {
    emit(marker, make());
  }

  std::unique_ptr<TraceOutput> output_;
  std::chrono::steady_clock::time_point start_;
  std::vector<std::string> secrets_;  // longest first, so that none is left half shown
};

}  // namespace smsotp::trace

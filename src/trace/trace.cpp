/*
 * Turns blocks of bytes into timed, masked and escaped lines and hands them to a TraceOutput. Each
 * emit passes the sink's gate, builds its lines and makes one write; lines the output refuses are
 * only counted. Closing shuts the gate, waits for the calls inside, then writes the loss count and
 * the last lines itself. The gate does not guard the secrets, which emit reads without a lock, so
 * a secret must not be added while another thread emits.
 */
#include "trace/trace.h"

#include <fmt/chrono.h>

#include <algorithm>
#include <ctime>
#include <thread>

#include "common/escaped.h"

namespace smsotp::trace {

namespace {

// The gate's top bit: closed. The bits below count the calls writing at the moment.
constexpr std::uint32_t kClosed = 1U << 31;

}  // namespace

struct Trace::Sink {
  Sink(std::unique_ptr<TraceOutput> output, std::uint64_t process_id, bool process_on_every_line)
      : output(std::move(output)),
        process_id(process_id),
        line_start(process_on_every_line ? fmt::format("[{}] ", process_id) : std::string()) {}

  // Whether a call may write; each that may must leave() after.
  bool enter() {
    // Counts itself in before looking at the closed bit, so close either sees this call in the
    // count or this call sees the bit. A refused call takes its count back at once.
    if ((gate.fetch_add(1, std::memory_order_acquire) & kClosed) == 0) return true;
    leave();
    return false;
  }
  // The release pairs with the acquire load in close, which makes this call's addition to
  // `dropped` visible there.
  void leave() { gate.fetch_sub(1, std::memory_order_release); }

  std::string lines(char marker, std::string_view bytes, Cut cut) const {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    // One time serves the whole block. With an empty line_start, 42 ms and marker '*' give "   42
    // ms *".
    const std::string prefix = fmt::format("{}{:>5} ms {}", line_start, elapsed.count(), marker);
    const std::string shown = masked(bytes, secrets, cut);
    std::string_view rest = shown;
    std::string out;
    // Runs at least once, so an empty block still gives one line with the bare prefix. A final
    // line end adds no extra line: "a\r\n\nb\n" gives "a", an empty line and "b".
    do {
      const std::size_t end = rest.find('\n');
      std::string_view line = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      if (line.ends_with('\r')) line.remove_suffix(1);
      out += prefix;
      if (!line.empty()) out += ' ';
      out += escaped(line);
      out += '\n';
    } while (!rest.empty());
    return out;
  }

  void write(const std::string& lines) {
    if (!output->write(lines)) {
      // Every line built by lines() ends in one '\n', so counting them counts the lines lost.
      dropped.fetch_add(static_cast<std::size_t>(std::ranges::count(lines, '\n')),
                        std::memory_order_relaxed);
    }
  }

  const std::unique_ptr<TraceOutput> output;
  const std::uint64_t process_id;
  const std::string line_start;  // the process id, where every line carries it
  // Elapsed times come from the steady clock, so setting the system clock does not disturb them;
  // wall_start only dates the start note.
  const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  const std::chrono::system_clock::time_point wall_start = std::chrono::system_clock::now();
  Secrets secrets;
  std::atomic<std::uint32_t> gate{0};
  std::atomic<std::size_t> dropped{0};
};

Trace::Trace() = default;
Trace::Trace(Trace&&) noexcept = default;
Trace& Trace::operator=(Trace&&) noexcept = default;
Trace::~Trace() = default;

Trace::Trace(std::unique_ptr<TraceOutput> output, std::uint64_t process_id,
             bool process_on_every_line)
    : sink_(std::make_unique<Sink>(std::move(output), process_id, process_on_every_line)) {}

void Trace::add_secret(std::string_view secret) {
  if (on()) sink_->secrets.add(secret);
}

void Trace::start(std::string_view text) {
  if (!on()) return;
  const auto since_epoch = sink_->wall_start.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
  // What is left after the whole seconds, padded to three digits: 7 ms prints as ".007".
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch - seconds);
  note("{}; started {:%Y-%m-%dT%H:%M:%S}.{:03}Z, process {}", text,
       fmt::gmtime(static_cast<std::time_t>(seconds.count())), millis.count(), sink_->process_id);
}

void Trace::emit(char marker, std::string_view bytes, Cut cut) {
  // There is no on() test here, so the caller must make sure a sink exists.
  Sink& sink = *sink_;
  if (!sink.enter()) return;
  sink.write(sink.lines(marker, bytes, cut));
  sink.leave();
}

void Trace::close(std::string_view last_lines) {
  if (!on()) return;
  Sink& sink = *sink_;
  // Only the call that sets the bit goes on, so a second close writes nothing.
  if ((sink.gate.fetch_or(kClosed, std::memory_order_acq_rel) & kClosed) != 0) return;
  // A call already past the gate finishes its one write, which never waits, before the last.
  while ((sink.gate.load(std::memory_order_acquire) & ~kClosed) != 0) std::this_thread::yield();
  std::string lines;
  if (const std::size_t dropped = sink.dropped.load(std::memory_order_relaxed); dropped > 0) {
    lines = sink.lines('*',
                       fmt::format("{} trace lines were lost: their destination was not ready to "
                                   "take them without holding the run",
                                   dropped),
                       {});
  }
  if (!last_lines.empty()) lines += sink.lines('*', last_lines, {});
  // Bypasses Sink::write, as the loss count has already been read and a failure now could not be
  // reported.
  if (!lines.empty()) (void)sink.output->write(lines);
}

}  // namespace smsotp::trace

/*
 * Hands log lines to a writer thread that works on its own share of the state, so it can outlive
 * the queue object. A line counts against the byte budget from its push until its write returns.
 * Closing lets the writer empty the queue first, then joins it, or detaches it when the grace runs
 * out.
 */
#include "tools/sandbox/log_queue.h"

namespace smsotp::sandbox {

LogQueue::LogQueue(std::FILE* out, std::size_t max_bytes)
    : max_bytes_(max_bytes), state_(std::make_shared<State>()) {
  writer_ = std::thread(write_all, state_, out);
}

LogQueue::~LogQueue() {
  if (writer_.joinable()) close(std::chrono::milliseconds(0));
}

void LogQueue::push(std::string_view line) {
  {
    const std::lock_guard lock(state_->mutex);
    // The first line always fits, so that one long line is not lost to an empty queue.
    if (!state_->lines.empty() && state_->bytes + line.size() + 1 > max_bytes_) {
      state_->dropped.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    state_->lines.emplace_back(line);
    state_->lines.back() += '\n';
    state_->bytes += line.size() + 1;
  }
  state_->wake.notify_one();
}

std::uint64_t LogQueue::dropped() const {
  return state_->dropped.load(std::memory_order_relaxed);
}

void LogQueue::write_all(std::shared_ptr<State> state, std::FILE* out) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    state->wake.wait(lock, [&] { return !state->lines.empty() || state->closing; });
    // Closing alone does not end the loop: lines still queued are written first.
    if (state->lines.empty()) break;
    const std::string line = std::move(state->lines.front());
    state->lines.pop_front();
    lock.unlock();
    std::fwrite(line.data(), 1, line.size(), out);
    std::fflush(out);
    lock.lock();
    // `line` already holds its line feed, so this takes off exactly what push() added: 41 for a
    // line of 40.
    state->bytes -= line.size();
  }
  state->done = true;
  state->drained.notify_all();
}

bool LogQueue::close(std::chrono::milliseconds grace) {
  std::unique_lock lock(state_->mutex);
  state_->closing = true;
  state_->wake.notify_one();
  const bool finished = state_->drained.wait_for(lock, grace, [&] { return state_->done; });
  lock.unlock();
  if (finished) {
    writer_.join();
  } else {
    // The writer holds its own share of the state and goes with the process.
    writer_.detach();
  }
  return finished;
}

}  // namespace smsotp::sandbox

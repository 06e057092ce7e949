#pragma once
// Log lines handed from the serving thread to a writer thread through a bounded queue, so that a
// console nobody reads stalls only the writer. When the queue is full, lines are dropped and
// counted instead of waiting.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace smsotp::sandbox {

class LogQueue {
 public:
  // Writes each line and a line feed to `out`, flushing after each.
  LogQueue(std::FILE* out, std::size_t max_bytes);
  ~LogQueue();
  LogQueue(const LogQueue&) = delete;
  LogQueue& operator=(const LogQueue&) = delete;

  // Never blocks on the writer.
  void push(std::string_view line);
  std::uint64_t dropped() const;

  // Waits up to `grace` for the queued lines to be written. False when the writer is still stuck
  // in a write: the process must then end without flushing `out` (see main).
  bool close(std::chrono::milliseconds grace);

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable drained;
    std::deque<std::string> lines;
    std::size_t bytes = 0;
    bool closing = false;
    bool done = false;
    std::atomic<std::uint64_t> dropped{0};
  };
  static void write_all(std::shared_ptr<State> state, std::FILE* out);

  std::size_t max_bytes_;
  std::shared_ptr<State> state_;
  std::thread writer_;
};

}  // namespace smsotp::sandbox

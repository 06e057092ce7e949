/*
 * Works out the number of workers and runs that many threads on one io_context. The work guard
 * exists before the first worker starts, because run() returns once there is no work left. The
 * destructor and a failed constructor both clean up through shutdown().
 */
#include "main/runtime.h"

#include <charconv>

#include "common/utf8.h"
#include "platform/environment.h"
#include "platform/thread_name.h"

namespace smsotp {

Result<std::size_t, std::string> parse_worker_count(std::string_view value) {
  const std::string name = kWorkerThreadsVariable;
  if (!utf8::is_valid(value)) return failure(name + " must be valid Unicode");
  std::string_view digits = value;
  // "+4" gives 4, while "++4", "4 " and "+" are refused.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::size_t count = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  // from_chars would take a second sign or stop at a blank; insist on digits only.
  const bool all_digits = !digits.empty() && digits.front() >= '0' && digits.front() <= '9' &&
                          end == digits.data() + digits.size();
  if (error != std::errc{} || !all_digits) {
    return failure(name + " must be a positive integer, found \"" + std::string(value) + "\"");
  }
  if (count == 0) return failure(name + " cannot be set to 0");
  return count;
}

Result<std::size_t, std::string> worker_count_from_environment() {
  if (const auto value = platform::environment_variable(kWorkerThreadsVariable)) {
    return parse_worker_count(*value);
  }
  const unsigned reported = std::thread::hardware_concurrency();
  // hardware_concurrency() may return 0 when the number is unknown.
  return reported == 0 ? std::size_t{1} : std::size_t{reported};
}

Runtime::Runtime(std::size_t workers) : guard_(boost::asio::make_work_guard(context_)) {
  try {
    for (std::size_t i = 0; i < workers; ++i) {
      workers_.emplace_back([this] {
        platform::set_current_thread_name("smsotp-worker");
        context_.run();
      });
    }
  } catch (...) {
    // No destructor runs for an object whose constructor throws, and destroying a joinable
    // std::thread calls std::terminate, so the workers already started are joined first.
    shutdown();
    throw;
  }
}

Runtime::~Runtime() {
  shutdown();
}

void Runtime::shutdown() {
  guard_.reset();
  // Handlers still queued are not run; the joins wait only for those in progress. A worker must
  // not call this, as it would join itself.
  context_.stop();
  for (auto& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
  // With the list empty, a second call, such as the destructor's, has nothing to join.
  workers_.clear();
}

}  // namespace smsotp

#pragma once
// The asynchronous runtime: one io_context served by worker threads that start with it.

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/option_table.h"
#include "common/result.h"

namespace smsotp {

inline constexpr const char* kWorkerThreadsVariable = options::kWorkerThreadsVariable;

// The worker count a value of SMSOTP_WORKER_THREADS asks for: decimal digits, one leading '+'
// allowed, greater than zero. The error names the variable.
Result<std::size_t, std::string> parse_worker_count(std::string_view value);

// The variable when it is set, else the processors reported (at least 1).
Result<std::size_t, std::string> worker_count_from_environment();

class Runtime {
 public:
  // Starts the workers; throws (std::system_error, std::bad_alloc) when one cannot be started.
  explicit Runtime(std::size_t workers);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  boost::asio::io_context& context() { return context_; }

  // Stops the workers and waits for them.
  void shutdown();

 private:
  boost::asio::io_context context_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guard_;
  std::vector<std::thread> workers_;
};

}  // namespace smsotp

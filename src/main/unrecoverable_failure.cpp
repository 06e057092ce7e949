#include "main/unrecoverable_failure.h"

#include "platform/backtrace.h"
#include "platform/environment.h"
#include "platform/thread_name.h"

namespace smsotp {

namespace {

bool backtrace_requested() {
  const auto value = platform::environment_variable(kBacktraceVariable);
  return value && !value->empty() && *value != "0";
}

}  // namespace

UnrecoverableFailure unrecoverable_failure(std::string message, std::source_location where) {
  return {std::move(message), platform::current_thread_name(), where,
          backtrace_requested() ? platform::backtrace_text() : std::string()};
}

}  // namespace smsotp

#pragma once
// A condition the program does not handle, caught where it happens and carried as a value to the
// reporter, which stops the process with it (status 101).

#include <source_location>
#include <string>

#include "common/option_table.h"

namespace smsotp {

inline constexpr const char* kBacktraceVariable = options::kBacktraceVariable;

struct UnrecoverableFailure {
  std::string message;
  std::string thread;  // the failing thread's name
  std::source_location where;
  // The failing point's call stack; empty unless kBacktraceVariable asks for one.
  std::string backtrace;
};

// Takes the thread's name and, when asked for, the backtrace here, at the failing point, so that
// the diagnostic shows that point and not the place where it is reported.
UnrecoverableFailure unrecoverable_failure(
    std::string message, std::source_location where = std::source_location::current());

}  // namespace smsotp

#include "platform/unrecoverable.h"

#include <boost/stacktrace.hpp>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <string>

#include "platform/console.h"
#include "platform/environment.h"
#include "platform/thread_name.h"

namespace smsotp::platform {

namespace {

bool backtrace_requested() {
  const auto value = environment_variable(kBacktraceVariable);
  return value && !value->empty() && *value != "0";
}

[[noreturn]] void on_terminate() {
  std::string message = "unhandled exception";
  if (const auto current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      message += ": ";
      message += e.what();
    } catch (...) {
    }
  }
  unrecoverable_failure(message);
}

}  // namespace

void unrecoverable_failure(std::string_view message, std::source_location where) {
  std::ostringstream text;
  text << "thread '" << current_thread_name() << "' stopped at " << where.file_name() << ':'
       << where.line() << ':' << where.column() << ":\n"
       << message << '\n';
  if (backtrace_requested()) {
    text << "stack backtrace:\n" << boost::stacktrace::stacktrace();
  } else {
    text << "note: run with `" << kBacktraceVariable << "=1` to print a backtrace\n";
  }
  write_error_line(text.str());
  std::fflush(stdout);
  std::_Exit(kUnrecoverableStatus);
}

void install_unrecoverable_handlers() {
  std::set_terminate(on_terminate);
}

}  // namespace smsotp::platform

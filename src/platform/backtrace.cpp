#include "platform/backtrace.h"

#include <boost/stacktrace.hpp>

namespace smsotp::platform {

std::string backtrace_text() {
  return boost::stacktrace::to_string(boost::stacktrace::stacktrace());
}

}  // namespace smsotp::platform

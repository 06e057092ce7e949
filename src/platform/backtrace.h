#pragma once
// The call stack of the calling thread, for the unrecoverable-failure diagnostic.

#include <string>

namespace smsotp::platform {

// One frame per line, innermost first, the caller's own frame included.
std::string backtrace_text();

}  // namespace smsotp::platform

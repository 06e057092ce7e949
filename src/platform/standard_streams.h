#pragma once
// The standard streams as each system gives them, below console.h, which alone uses them: bytes
// out and bytes in, with no lines. On Windows a console stream takes and gives UTF-16, converted
// from and to UTF-8 here; pipes and files pass the bytes unchanged. Errors are the system's codes.

#include <string>
#include <string_view>

#include "common/result.h"

namespace smsotp::platform {

enum class OutputStream { kOutput, kError };

// Writes every byte. A stream that is not open at all drops them and succeeds.
Result<void, int> write_standard(OutputStream stream, std::string_view bytes);

// The next bytes that standard input holds, waiting for at least one; none at the end of input,
// where a stream that is not open at all is at once.
Result<std::string, int> read_standard_input();

}  // namespace smsotp::platform

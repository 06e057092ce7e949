#pragma once
// What a trace line must not show, taken out of it before it is written.

#include <string>
#include <string_view>
#include <vector>

namespace smsotp::trace {

// `line` (one line, no line feed) with:
// - the value of an "authorization" or "proxy-authorization" header line (any case) shown as
//   "Basic ***" (or "***" for another scheme);
// - the password of every "scheme://user:password@host" shown as "***";
// - every occurrence of each of `secrets` (empty ones ignored) shown as "***".
std::string masked(std::string_view line, const std::vector<std::string>& secrets);

// Bytes shown on one line: C0 controls, DEL, and every byte from 0x80 when the line is not
// valid UTF-8, written as "\xNN". A backslash stays as it is, so that Windows paths read as such.
std::string escaped(std::string_view bytes);

}  // namespace smsotp::trace

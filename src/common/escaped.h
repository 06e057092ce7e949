#pragma once
// Outside bytes (a peer's answer, an environment value, a message text) shown on one line that a
// terminal prints as it stands and a reader can take back to the bytes: the one escaping of the
// trace, the sandbox's log and the diagnostics that quote what they were given.

#include <cstddef>
#include <string>
#include <string_view>

namespace smsotp {

// `bytes` with every C0 control (tab and line feed included), DEL and every byte that is not
// part of a well-formed UTF-8 character written as "\xNN" (upper-case hex), and each backslash
// doubled, so that a "\x41" among the bytes shows as "\\x41" and cannot pass for an escape.
// Everything else, non-ASCII characters included, stays as it is.
std::string escaped(std::string_view bytes);

// Appends the escaped form of the character, or the lone byte, that `bytes` (not empty) begins
// with; returns how many bytes of `bytes` that was.
std::size_t append_escaped_character(std::string& out, std::string_view bytes);

// escaped(bytes).size(), found without writing it.
std::size_t escaped_size(std::string_view bytes);

}  // namespace smsotp

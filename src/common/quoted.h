#pragma once
// Texts in double quotes for messages and diagnostic dumps. The two differ in what they escape,
// and each output format is fixed, so callers pick by name.

#include <string>
#include <string_view>

namespace smsotp {

// Escapes '"' and '\\' with a backslash, "\n", "\r", "\t" and "\0" as such, and any other C0
// control or DEL as "\u{hex}" (lower-case hex, no leading zeros): the text stays on one line.
// Other bytes, UTF-8 included, pass unchanged.
std::string quoted_escaping_controls(std::string_view text);

// Escapes only '"' and '\\' with a backslash; every other byte passes unchanged.
std::string quoted_escaping_quotes_only(std::string_view text);

}  // namespace smsotp

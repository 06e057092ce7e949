#pragma once
// The running executable's file name less its last extension: the configuration file's name.

#include <optional>
#include <string>
#include <string_view>

namespace smsotp::config {

// The name cut at its last "."; the whole name when nothing would precede the cut ("tool",
// ".tool", ".."). So "send.tool.exe" gives "send.tool", "tool." gives "tool", "a..b" gives "a.".
std::string_view file_stem(std::string_view file_name);

// The stem of the path's last component, after the last "/" or "\\"; nullopt when the path
// does not end in a plain file name (empty, ".", "..", a trailing separator) or the stem is not
// valid UTF-8.
std::optional<std::string> stem_of_path(std::string_view path);

// The stem of the running executable, nullopt when its path cannot be had or has no stem.
std::optional<std::string> executable_stem();

}  // namespace smsotp::config

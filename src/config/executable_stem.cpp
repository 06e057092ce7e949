#include "config/executable_stem.h"

#include "common/utf8.h"
#include "platform/executable_path.h"

namespace smsotp::config {

std::string_view file_stem(std::string_view file_name) {
  if (file_name == "..") return file_name;
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return file_name;
  return file_name.substr(0, dot);
}

std::optional<std::string> stem_of_path(std::string_view path) {
  // Either separator ends a folder name: Windows takes both, and a file name on other systems
  // hardly ever holds a backslash.
  const std::size_t slash = path.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  const std::string_view stem = file_stem(name);
  if (!utf8::is_valid(stem)) return std::nullopt;
  return std::string(stem);
}

std::optional<std::string> executable_stem() {
  const auto path = platform::executable_path();
  if (!path) return std::nullopt;
  return stem_of_path(*path);
}

}  // namespace smsotp::config

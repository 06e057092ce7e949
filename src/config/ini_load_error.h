#pragma once
// Why an INI file could not be loaded, and the text that tells an operator what to fix.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "config/ini_reader.h"

namespace smsotp::config {

// The file could not be opened or read, or its bytes are not UTF-8.
struct IniReadError {
  std::optional<int> os_code;  // nullopt when the content, not the system, is at fault
  std::string kind;            // "NotFound", "PermissionDenied", ..., "InvalidData"
  std::string message;         // the system's text, or utf8::kInvalidInputText

  bool operator==(const IniReadError&) const = default;
};

using IniLoadError = std::variant<IniReadError, IniParseError>;

// For a parse error: `smsotp.ini: line 3, column 5: "doesn't support inline comment"`, the
// message quoted with \" and \\ inside. For a read error:
// `smsotp.ini: read error, kind PermissionDenied: Permission denied (os error 13)`.
std::string describe_load_error(std::string_view file, const IniLoadError& error);

}  // namespace smsotp::config

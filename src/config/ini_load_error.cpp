#include "config/ini_load_error.h"

#include "common/quoted.h"

namespace smsotp::config {

std::string describe_load_error(std::string_view file, const IniLoadError& error) {
  std::string out(file);
  if (const auto* parse = std::get_if<IniParseError>(&error)) {
    out += ": line " + std::to_string(parse->line) + ", column " + std::to_string(parse->col) +
           ": " + quoted_escaping_quotes_only(parse->msg);
  } else {
    const auto& read = std::get<IniReadError>(error);
    out += ": read error, kind " + read.kind + ": " + read.message;
  }
  return out;
}

}  // namespace smsotp::config

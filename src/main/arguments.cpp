#include "main/arguments.h"

#include "common/utf8.h"

namespace smsotp {

Mode select_mode(std::size_t count) {
  switch (count) {
    case 3:
      return Mode::kFreeText;
    case 2:
      return Mode::kCodeText;
    case 1:
      return Mode::kPrompt;
    default:
      return Mode::kNone;
  }
}

std::optional<std::size_t> first_invalid_argument(const std::vector<std::string>& arguments) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (!utf8::is_valid(arguments[i])) return i;
  }
  return std::nullopt;
}

}  // namespace smsotp

#include "tools/sandbox/e164.h"

#include <algorithm>

namespace smsotp::sandbox {

bool is_e164(std::string_view number) {
  if (!number.starts_with('+')) return false;
  const auto digits = number.substr(1);
  return digits.size() >= 8 && digits.size() <= 15 &&
         std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace smsotp::sandbox

namespace smsotp::sandbox {

std::string e164_warning(std::string_view shown) {
  return "recipient \"" + std::string(shown) +
         "\" is not an E.164 number (\"+\" and 8 to 15 digits); a real gateway rejects it";
}

}  // namespace smsotp::sandbox

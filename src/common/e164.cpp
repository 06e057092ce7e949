#include "common/e164.h"

#include <algorithm>

namespace smsotp {

bool is_e164(std::string_view number) {
  if (!number.starts_with('+')) return false;
  const auto digits = number.substr(1);
  return digits.size() >= 8 && digits.size() <= 15 &&
         std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace smsotp

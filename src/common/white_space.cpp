#include "common/white_space.h"

#include "common/utf8.h"

namespace smsotp {

bool is_white_space(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trim_white_space(std::string_view s) {
  std::size_t begin = 0;
  std::size_t end = 0;  // one past the last character that is not White_Space
  bool seen_other = false;
  std::size_t pos = 0;
  while (pos < s.size()) {
    const std::size_t start = pos;
    const char32_t c = utf8::decode_next(s, pos);
    if (is_white_space(c)) continue;
    if (!seen_other) {
      begin = start;
      seen_other = true;
    }
    end = pos;
  }
  return seen_other ? s.substr(begin, end - begin) : std::string_view{};
}

}  // namespace smsotp

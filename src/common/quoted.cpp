#include "common/quoted.h"

namespace smsotp {

std::string quoted_escaping_controls(std::string_view text) {
  constexpr char kHexLower[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u{";
          if (c >= 0x10) out.push_back(kHexLower[c >> 4]);
          out.push_back(kHexLower[c & 0xF]);
          out += '}';
        } else {
          out.push_back(ch);
        }
    }
  }
  out += '"';
  return out;
}

std::string quoted_escaping_quotes_only(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

}  // namespace smsotp

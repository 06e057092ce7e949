#include "common/escaped.h"

#include "common/utf8.h"

namespace smsotp {

namespace {

// The bytes of the well-formed character that `bytes` begins with, or 0 when its first byte
// begins none. The shortest valid prefix is exactly one character.
std::size_t character_size(std::string_view bytes) {
  if (static_cast<unsigned char>(bytes.front()) < 0x80) return 1;
  for (std::size_t size = 2; size <= 4 && size <= bytes.size(); ++size) {
    if (utf8::is_valid(bytes.substr(0, size))) return size;
  }
  return 0;
}

bool is_control(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F;
}

}  // namespace

std::size_t append_escaped_character(std::string& out, std::string_view bytes) {
  const std::size_t size = character_size(bytes);
  const auto byte = static_cast<unsigned char>(bytes.front());
  if (size == 0 || is_control(byte)) {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
    return 1;
  }
  if (byte == '\\') {
    out += "\\\\";
    return 1;
  }
  out.append(bytes.substr(0, size));
  return size;
}

std::string escaped(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();)
    at += append_escaped_character(out, bytes.substr(at));
  return out;
}

std::size_t escaped_size(std::string_view bytes) {
  std::size_t total = 0;
  std::string one;  // at most four bytes: no allocation
  for (std::size_t at = 0; at < bytes.size();) {
    one.clear();
    at += append_escaped_character(one, bytes.substr(at));
    total += one.size();
  }
  return total;
}

}  // namespace smsotp

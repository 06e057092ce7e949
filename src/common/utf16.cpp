#include "common/utf16.h"

#include "common/utf8.h"

namespace smsotp::utf16 {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_high_surrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

void append_units(std::u16string& out, char32_t scalar) {
  if (scalar < 0x10000) {
    out.push_back(static_cast<char16_t>(scalar));
    return;
  }
  scalar -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (scalar >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (scalar & 0x3FF)));
}

}  // namespace

std::string to_utf8(std::u16string_view units, Unpaired unpaired) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t unit = units[i];
    if (is_high_surrogate(unit) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
      unit = 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if ((is_high_surrogate(unit) || is_low_surrogate(unit)) &&
               unpaired == Unpaired::kReplace) {
      unit = kReplacement;
    }
    utf8::append(out, unit);
  }
  return out;
}

std::u16string from_utf8(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // One sequence at a time, its length told by its first byte, so a bad byte costs only itself.
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (lead < 0x80) length = 1;
    const std::string_view sequence = bytes.substr(pos, length);
    if (utf8::is_valid(sequence)) {
      std::size_t at = 0;
      while (at < sequence.size()) append_units(out, utf8::decode_next(sequence, at));
    } else {
      out.push_back(static_cast<char16_t>(kReplacement));
      length = 1;
    }
    pos += length;
  }
  return out;
}

}  // namespace smsotp::utf16

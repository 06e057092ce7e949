#pragma once
// ASCII character classes and case mapping for protocol text, independent of the C locale.
// The character functions take any code unit type; units outside ASCII pass through unchanged
// or belong to no class.

#include <algorithm>
#include <string>
#include <string_view>

namespace smsotp::ascii {

template <class Char>
constexpr bool is_digit(Char c) {
  return c >= Char{'0'} && c <= Char{'9'};
}

template <class Char>
constexpr bool is_alpha(Char c) {
  return (c >= Char{'a'} && c <= Char{'z'}) || (c >= Char{'A'} && c <= Char{'Z'});
}

template <class Char>
constexpr Char to_lower(Char c) {
  return c >= Char{'A'} && c <= Char{'Z'} ? static_cast<Char>(c + ('a' - 'A')) : c;
}

// The value of a hexadecimal digit in either case, or -1 for any other character.
template <class Char>
constexpr int hex_value(Char c) {
  if (is_digit(c)) return static_cast<int>(c - Char{'0'});
  if (c >= Char{'a'} && c <= Char{'f'}) return static_cast<int>(c - Char{'a'}) + 10;
  if (c >= Char{'A'} && c <= Char{'F'}) return static_cast<int>(c - Char{'A'}) + 10;
  return -1;
}

inline bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

inline void lower_in_place(std::string& text) {
  for (char& c : text) c = to_lower(c);
}

inline std::string lowered(std::string_view text) {
  std::string out(text);
  lower_in_place(out);
  return out;
}

inline bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return to_lower(x) == to_lower(y); });
}

}  // namespace smsotp::ascii

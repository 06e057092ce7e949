#pragma once
// Character properties that the IDNA validity criteria consult.

#include <cstdint>

namespace smsotp::gateway::url::idna {

// Bidi_Class values, in the order the table generator numbers them.
enum class BidiClass : std::uint8_t {
  L,
  R,
  AL,
  EN,
  ES,
  ET,
  AN,
  CS,
  NSM,
  BN,
  B,
  S,
  WS,
  ON,
  LRE,
  LRO,
  RLE,
  RLO,
  PDF,
  LRI,
  RLI,
  FSI,
  PDI
};

// Joining_Type values, in the order the table generator numbers them.
enum class JoiningType : std::uint8_t { U, C, D, L, R, T };

std::uint8_t combining_class(char32_t c);
BidiClass bidi_class(char32_t c);
JoiningType joining_type(char32_t c);
// General_Category Mark (Mn, Mc, Me).
bool is_mark(char32_t c);

}  // namespace smsotp::gateway::url::idna

#include "gateway/url/idna/context_j.h"

#include "gateway/url/idna/unicode_properties.h"

namespace smsotp::gateway::url::idna {

namespace {

constexpr char32_t kZeroWidthNonJoiner = 0x200C;
constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr std::uint8_t kViramaClass = 9;

bool follows_virama(std::u32string_view label, std::size_t pos) {
  return pos > 0 && combining_class(label[pos - 1]) == kViramaClass;
}

// (Joining_Type:{L,D})(Joining_Type:T)* before the joiner and (Joining_Type:T)*
// (Joining_Type:{R,D}) after it.
bool joins_between(std::u32string_view label, std::size_t pos) {
  std::size_t before = pos;
  while (before > 0 && joining_type(label[before - 1]) == JoiningType::T) --before;
  if (before == 0) return false;
  const JoiningType left = joining_type(label[before - 1]);
  if (left != JoiningType::L && left != JoiningType::D) return false;

  std::size_t after = pos + 1;
  while (after < label.size() && joining_type(label[after]) == JoiningType::T) ++after;
  if (after == label.size()) return false;
  const JoiningType right = joining_type(label[after]);
  return right == JoiningType::R || right == JoiningType::D;
}

}  // namespace

bool satisfies_context_j(std::u32string_view label) {
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] == kZeroWidthNonJoiner) {
      if (!follows_virama(label, i) && !joins_between(label, i)) return false;
    } else if (label[i] == kZeroWidthJoiner) {
      if (!follows_virama(label, i)) return false;
    }
  }
  return true;
}

}  // namespace smsotp::gateway::url::idna

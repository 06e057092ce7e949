#include "gateway/url/idna/bidi_rule.h"

#include <algorithm>

#include "gateway/url/idna/unicode_properties.h"

namespace smsotp::gateway::url::idna {

namespace {

using enum BidiClass;

bool is_any(BidiClass c, std::initializer_list<BidiClass> set) {
  return std::find(set.begin(), set.end(), c) != set.end();
}

}  // namespace

bool is_rtl_label(std::u32string_view label) {
  return std::any_of(label.begin(), label.end(), [](char32_t c) {
    return c >= 0x590 && is_any(bidi_class(c), {R, AL, AN});
  });
}

bool satisfies_bidi_rule(std::u32string_view label) {
  if (label.empty()) return false;
  const BidiClass first = bidi_class(label.front());
  if (!is_any(first, {L, R, AL})) return false;
  const bool rtl = first != L;

  // The last character that is not a non-spacing mark decides how the label may end.
  std::size_t end = label.size();
  while (end > 0 && bidi_class(label[end - 1]) == NSM) --end;
  if (end == 0) return false;
  const BidiClass last = bidi_class(label[end - 1]);

  bool has_en = false;
  bool has_an = false;
  for (const char32_t c : label) {
    const BidiClass cls = bidi_class(c);
    if (rtl) {
      if (!is_any(cls, {R, AL, AN, EN, ES, CS, ET, ON, BN, NSM})) return false;
    } else if (!is_any(cls, {L, EN, ES, CS, ET, ON, BN, NSM})) {
      return false;
    }
    has_en = has_en || cls == EN;
    has_an = has_an || cls == AN;
  }
  if (rtl) return is_any(last, {R, AL, EN, AN}) && !(has_en && has_an);
  return is_any(last, {L, EN});
}

}  // namespace smsotp::gateway::url::idna

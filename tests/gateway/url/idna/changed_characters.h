#pragma once
// Whether a host holds a character whose IDNA data changed between Unicode 15.0, the version of
// the tests' references (ICU, the conformance file), and the version of our tables.

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "common/utf8.h"
#include "gateway/url/idna/punycode.h"
#include "unicode_changes.h"

namespace smsotp::gateway::url::idna::testing {

template <class F>
void for_each_label(std::string_view text, F&& f) {
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('.', start), text.size());
    f(text.substr(start, end - start));
    start = end + 1;
  }
}

inline std::u32string to_u32(std::string_view ascii) {
  return {ascii.begin(), ascii.end()};
}

// True when `host`, or what one of its "xn--" labels decodes to, holds a code point whose IDNA
// data changed between Unicode 15.0 and our tables.
inline bool holds_change_since_15_0(std::string_view host) {
  const auto changed = [](char32_t c) {
    const auto& ranges = kChangedSince15;
    const auto it =
        std::upper_bound(std::begin(ranges), std::end(ranges), c,
                         [](char32_t v, const CodePointRange& r) { return v < r.first; });
    return it != std::begin(ranges) && c <= (it - 1)->last;
  };
  if (!smsotp::utf8::is_valid(host)) return false;
  std::u32string text;
  for (std::size_t pos = 0; pos < host.size();)
    text.push_back(smsotp::utf8::decode_next(host, pos));
  if (std::any_of(text.begin(), text.end(), changed)) return true;
  bool found = false;
  for_each_label(host, [&](std::string_view label) {
    if (label.size() < 4 || !std::equal(label.begin(), label.begin() + 4, "xn--",
                                        [](char a, char b) { return (a | 0x20) == b; })) {
      return;
    }
    std::u32string decoded;
    if (smsotp::gateway::url::idna::punycode_decode(to_u32(label.substr(4)), decoded)) {
      found = found || std::any_of(decoded.begin(), decoded.end(), changed);
    }
  });
  return found;
}

}  // namespace smsotp::gateway::url::idna::testing

#include "gateway/url/idna/normalization.h"

#include <algorithm>
#include <cstdint>

#include "gateway/url/idna/unicode_properties.h"
#include "gateway/url/idna/unicode_tables.h"

namespace smsotp::gateway::url::idna {

namespace {

constexpr char32_t kHangulSBase = 0xAC00;
constexpr char32_t kHangulLBase = 0x1100;
constexpr char32_t kHangulVBase = 0x1161;
constexpr char32_t kHangulTBase = 0x11A7;
constexpr char32_t kHangulLCount = 19;
constexpr char32_t kHangulVCount = 21;
constexpr char32_t kHangulTCount = 28;
constexpr char32_t kHangulNCount = kHangulVCount * kHangulTCount;
constexpr char32_t kHangulSCount = kHangulLCount * kHangulNCount;

// While a text is being normalized each element carries its combining class above the code
// point's 21 bits, so that ordering and composition need not look it up again.
constexpr int kClassShift = 24;
constexpr char32_t kCodePointMask = 0x1FFFFF;

char32_t with_class(char32_t c) {
  return c | (static_cast<char32_t>(combining_class(c)) << kClassShift);
}
std::uint8_t class_of(char32_t packed) {
  return static_cast<std::uint8_t>(packed >> kClassShift);
}

// Below U+0300 every character is a starter that neither decomposes into nor composes with
// anything outside its own NFC form.
bool is_trivially_nfc(std::u32string_view text) {
  return std::all_of(text.begin(), text.end(), [](char32_t c) { return c < 0x300; });
}

void append_decomposed(char32_t c, std::u32string& out) {
  if (c >= kHangulSBase && c < kHangulSBase + kHangulSCount) {
    const char32_t index = c - kHangulSBase;
    out.push_back(kHangulLBase + index / kHangulNCount);
    out.push_back(kHangulVBase + (index % kHangulNCount) / kHangulTCount);
    if (index % kHangulTCount != 0) out.push_back(kHangulTBase + index % kHangulTCount);
    return;
  }
  const auto rows = tables::kDecompositionRows;
  const auto it = std::lower_bound(
      rows.begin(), rows.end(), c,
      [](const tables::DecompositionRow& row, char32_t v) { return row.code_point < v; });
  if (it == rows.end() || it->code_point != c) {
    out.push_back(with_class(c));
    return;
  }
  for (const char32_t part : tables::kDecompositionPool.subspan(it->offset, it->length)) {
    out.push_back(with_class(part));
  }
}

// Stable insertion sort of each run of non-starters by combining class; runs are short.
void order_canonically(std::u32string& text) {
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char32_t current = text[i];
    const std::uint8_t cc = class_of(current);
    if (cc == 0) continue;
    std::size_t j = i;
    while (j > 0 && class_of(text[j - 1]) > cc) {
      text[j] = text[j - 1];
      --j;
    }
    text[j] = current;
  }
}

// Returns the primary composite of the pair, or 0 when there is none.
char32_t compose_pair(char32_t first, char32_t second) {
  if (first >= kHangulLBase && first < kHangulLBase + kHangulLCount && second >= kHangulVBase &&
      second < kHangulVBase + kHangulVCount) {
    return kHangulSBase +
           ((first - kHangulLBase) * kHangulVCount + (second - kHangulVBase)) * kHangulTCount;
  }
  if (first >= kHangulSBase && first < kHangulSBase + kHangulSCount &&
      (first - kHangulSBase) % kHangulTCount == 0 && second > kHangulTBase &&
      second < kHangulTBase + kHangulTCount) {
    return first + (second - kHangulTBase);
  }
  const auto rows = tables::kCompositionRows;
  const auto it =
      std::lower_bound(rows.begin(), rows.end(), std::pair{first, second},
                       [](const tables::CompositionRow& row, std::pair<char32_t, char32_t> key) {
                         return std::pair{row.first, row.second} < key;
                       });
  if (it == rows.end() || it->first != first || it->second != second) return 0;
  return it->composite;
}

// Canonical composition over the decomposed, ordered text, in place.
void compose(std::u32string& text) {
  std::size_t starter = std::u32string::npos;
  std::uint8_t last_class = 0;
  std::size_t out = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t packed = text[i];
    const char32_t c = packed & kCodePointMask;
    const std::uint8_t cc = class_of(packed);
    if (starter != std::u32string::npos) {
      const bool adjacent = out == starter + 1;
      const bool blocked = !adjacent && (last_class == 0 || last_class >= cc);
      if (!blocked) {
        const char32_t composite = compose_pair(text[starter] & kCodePointMask, c);
        if (composite != 0) {
          text[starter] = with_class(composite);
          continue;
        }
      }
    }
    if (cc == 0) {
      starter = out;
      last_class = 0;
    } else {
      last_class = cc;
    }
    text[out++] = packed;
  }
  text.resize(out);
  for (char32_t& c : text) c &= kCodePointMask;
}

}  // namespace

void normalize_nfc(std::u32string& text) {
  if (is_trivially_nfc(text)) return;
  std::u32string work;
  work.reserve(text.size() + text.size() / 2);
  for (const char32_t c : text) append_decomposed(c, work);
  order_canonically(work);
  compose(work);
  text.swap(work);
}

bool is_nfc(std::u32string_view text) {
  if (is_trivially_nfc(text)) return true;
  std::u32string copy(text);
  normalize_nfc(copy);
  return copy == text;
}

}  // namespace smsotp::gateway::url::idna

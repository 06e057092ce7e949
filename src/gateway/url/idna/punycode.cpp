/*
 * Converts a label's code points to Punycode and back. The ASCII characters are copied out first;
 * each remaining character becomes a variable-length base-36 number that says how far to advance
 * one counter combining code point and insertion position. Encoder and decoder must compute the
 * same digit thresholds and the same bias after each number, so both go through threshold and
 * adapt, and a change to either helper or to the constants breaks exchange with other
 * implementations.
 */
#include "gateway/url/idna/punycode.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace smsotp::gateway::url::idna {

namespace {

constexpr std::uint32_t kBase = 36;
constexpr std::uint32_t kTMin = 1;
constexpr std::uint32_t kTMax = 26;
constexpr std::uint32_t kSkew = 38;
constexpr std::uint32_t kDamp = 700;
constexpr std::uint32_t kInitialBias = 72;
constexpr std::uint32_t kInitialN = 0x80;
constexpr char kDelimiter = '-';
constexpr std::uint32_t kMaxU32 = std::numeric_limits<std::uint32_t>::max();

// Chooses the bias for the next number from the size of the last one. The first delta is damped
// harder because it includes the whole jump up from 0x80. `points` counts the character just
// handled, so it is at least 1 and the division holds.
std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first_time) {
  delta = first_time ? delta / kDamp : delta / 2;
  delta += delta / points;
  std::uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

std::optional<std::uint32_t> digit_value(char32_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<std::uint32_t>(c - 'a');
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint32_t>(c - 'A');
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0' + 26);
  return std::nullopt;
}

char digit_char(std::uint32_t d) {
  return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26));
}

std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
  if (k <= bias) return kTMin;
  if (k >= bias + kTMax) return kTMax;
  return k - bias;
}

}  // namespace

bool punycode_decode(std::u32string_view encoded, std::u32string& out) {
  // `out` may already hold text, so insertion positions count from here and not from its start.
  const std::size_t origin = out.size();
  const std::size_t last_delimiter = encoded.rfind(kDelimiter);
  std::size_t in = 0;
  if (last_delimiter != std::u32string_view::npos) {
    for (std::size_t j = 0; j < last_delimiter; ++j) {
      if (encoded[j] >= 0x80) return false;
      out.push_back(encoded[j]);
    }
    // A leading delimiter is the start of the digits, not the end of an empty basic part.
    in = last_delimiter > 0 ? last_delimiter + 1 : 0;
  }
  std::uint32_t n = kInitialN;
  std::uint32_t i = 0;
  std::uint32_t bias = kInitialBias;
  while (in < encoded.size()) {
    const std::uint32_t old_i = i;
    std::uint32_t w = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      if (in >= encoded.size()) return false;
      const auto digit = digit_value(encoded[in++]);
      if (!digit) return false;
      // The limits are tested by division before the arithmetic, since unsigned overflow would
      // wrap silently to a plausible value.
      if (*digit > (kMaxU32 - i) / w) return false;
      i += *digit * w;
      const std::uint32_t t = threshold(k, bias);
      if (*digit < t) break;
      if (w > kMaxU32 / (kBase - t)) return false;
      w *= kBase - t;
    }
    // The quotient of i by the new length raises the code point, the remainder is the position.
    // For "bcher-kva", i is 745 and length 6, so n becomes 128 + 124 = 252 and U+00FC goes in at
    // index 1, giving "bücher".
    const auto length = static_cast<std::uint32_t>(out.size() - origin + 1);
    bias = adapt(i - old_i, length, old_i == 0);
    if (i / length > kMaxU32 - n) return false;
    n += i / length;
    i %= length;
    if (n > 0x10FFFF) return false;
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(origin + i), static_cast<char32_t>(n));
    // Steps past the inserted character. This also keeps i above zero, so `old_i == 0` marks the
    // first number only.
    ++i;
  }
  return true;
}

bool punycode_encode(std::u32string_view text, std::string& out) {
  std::uint32_t handled = 0;
  for (const char32_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++handled;
    }
  }
  const std::uint32_t basic = handled;
  if (basic > 0) out.push_back(kDelimiter);
  std::uint32_t n = kInitialN;
  std::uint32_t delta = 0;
  std::uint32_t bias = kInitialBias;
  const auto total = static_cast<std::uint32_t>(text.size());
  while (handled < total) {
    // Finds the smallest code point not yet written; one exists as long as handled < total.
    std::uint32_t m = kMaxU32;
    for (const char32_t c : text) {
      if (c >= n && c < m) m = c;
    }
    if (m - n > (kMaxU32 - delta) / (handled + 1)) return false;
    delta += (m - n) * (handled + 1);
    n = m;
    for (const char32_t c : text) {
      // Each smaller character is already in the decoder's output, so it counts as one position to
      // skip.
      if (c < n) {
        if (++delta == 0) return false;
      }
      if (c == n) {
        // For "bücher", delta is 745: the thresholds 1, 1 and 26 give the digits 10, 21 and 0,
        // written "kva".
        std::uint32_t q = delta;
        for (std::uint32_t k = kBase;; k += kBase) {
          const std::uint32_t t = threshold(k, bias);
          if (q < t) break;
          out.push_back(digit_char(t + (q - t) % (kBase - t)));
          q = (q - t) / (kBase - t);
        }
        out.push_back(digit_char(q));
        bias = adapt(delta, handled + 1, handled == basic);
        delta = 0;
        ++handled;
      }
    }
    ++delta;
    ++n;
  }
  return true;
}

}  // namespace smsotp::gateway::url::idna

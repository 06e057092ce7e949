#include "gateway/url/idna/domain_to_ascii.h"

#include <algorithm>

#include "common/ascii.h"
#include "common/utf8.h"
#include "gateway/url/idna/bidi_rule.h"
#include "gateway/url/idna/context_j.h"
#include "gateway/url/idna/idna_mapping.h"
#include "gateway/url/idna/normalization.h"
#include "gateway/url/idna/punycode.h"
#include "gateway/url/idna/unicode_properties.h"

namespace smsotp::gateway::url::idna {

namespace {

constexpr char32_t kFullStop = U'.';

// "xn--" in any case. Compares whole code units, so that no wider character passes for a letter.
template <class Text>
bool has_ace_prefix(const Text& label) {
  return label.size() >= 4 && (label[0] == 'x' || label[0] == 'X') &&
         (label[1] == 'n' || label[1] == 'N') && label[2] == '-' && label[3] == '-';
}

bool is_ascii(std::u32string_view text) {
  return std::all_of(text.begin(), text.end(), [](char32_t c) { return c < 0x80; });
}

// The validity criteria that do not depend on the other labels; `decoded` marks a label that
// came from Punycode and so has not been normalized.
bool is_valid_label(std::u32string_view label, bool decoded) {
  if (label.empty()) return true;
  if (decoded && !is_nfc(label)) return false;
  // With the hyphen checks off, nothing else keeps an ACE label from decoding to another one.
  if (has_ace_prefix(label)) return false;
  if (is_mark(label.front())) return false;
  if (!std::all_of(label.begin(), label.end(), is_valid_code_point)) return false;
  return satisfies_context_j(label);
}

// Appends the label as it stands, or its Punycode decoding when it carries the ACE prefix.
// Returns false when the label fails processing or the validity criteria.
bool append_checked_label(std::u32string_view label, std::u32string& out) {
  if (!has_ace_prefix(label)) {
    out.append(label);
    return is_valid_label(label, false);
  }
  if (!is_ascii(label)) return false;
  const std::size_t start = out.size();
  if (!punycode_decode(label.substr(4), out)) return false;
  const std::u32string_view decoded = std::u32string_view(out).substr(start);
  if (decoded.empty() || is_ascii(decoded)) return false;
  return is_valid_label(decoded, true);
}

// Calls f(label, is_first) for each label between full stops, empty ones included.
template <class F>
void for_each_label(std::u32string_view text, F&& f) {
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find(kFullStop, start), text.size());
    f(text.substr(start, end - start), start == 0);
    start = end + 1;
  }
}

// Decodes, maps and normalizes the domain.
std::u32string mapped_domain(std::string_view valid_utf8) {
  std::u32string mapped;
  mapped.reserve(valid_utf8.size());
  for (std::size_t pos = 0; pos < valid_utf8.size();) {
    // A disallowed code point stays; the validity criteria reject it after normalization.
    append_mapped(utf8::decode_next(valid_utf8, pos), mapped);
  }
  normalize_nfc(mapped);
  return mapped;
}

// The labels with their ACE forms decoded, or nullopt when one of them is invalid.
std::optional<std::u32string> checked_labels(std::u32string_view mapped) {
  std::u32string labels;
  labels.reserve(mapped.size());
  bool valid = true;
  bool bidi_domain = false;
  for_each_label(mapped, [&](std::u32string_view label, bool is_first) {
    if (!valid) return;
    if (!is_first) labels.push_back(kFullStop);
    const std::size_t start = labels.size();
    valid = append_checked_label(label, labels);
    bidi_domain = bidi_domain || is_rtl_label(std::u32string_view(labels).substr(start));
  });
  if (!valid) return std::nullopt;
  // In a Bidi domain name every label must satisfy the Bidi rule; an empty label is a matter
  // for the DNS length check alone, which is off.
  if (bidi_domain) {
    for_each_label(labels, [&](std::u32string_view label, bool) {
      valid = valid && (label.empty() || satisfies_bidi_rule(label));
    });
    if (!valid) return std::nullopt;
  }
  return labels;
}

std::optional<std::string> encoded_labels(std::u32string_view labels) {
  std::string out;
  out.reserve(labels.size() + 8);
  bool valid = true;
  for_each_label(labels, [&](std::u32string_view label, bool is_first) {
    if (!is_first) out.push_back('.');
    if (is_ascii(label)) {
      for (const char32_t c : label) out.push_back(static_cast<char>(c));
      return;
    }
    out.append("xn--");
    valid = valid && punycode_encode(label, out);
  });
  if (!valid) return std::nullopt;
  return out;
}

}  // namespace

// Every ASCII character is valid once mapped, and none is right-to-left, so without an ACE label
// mapping (lower-casing) is all that happens.
std::optional<std::string> plain_ascii_domain(std::string_view domain) {
  if (!ascii::is_ascii(domain)) return std::nullopt;
  for (std::size_t start = 0; start <= domain.size();) {
    const std::size_t end = std::min(domain.find('.', start), domain.size());
    if (has_ace_prefix(domain.substr(start, end - start))) return std::nullopt;
    start = end + 1;
  }
  return ascii::lowered(domain);
}

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  if (auto ascii = plain_ascii_domain(domain)) return ascii;
  if (!utf8::is_valid(domain)) return std::nullopt;
  const auto labels = checked_labels(mapped_domain(domain));
  if (!labels) return std::nullopt;
  return encoded_labels(*labels);
}

}  // namespace smsotp::gateway::url::idna

/*
 * Expands each secret into the spellings it may appear in and indexes them for lookup. Forms come
 * from the secret and from its percent-decoded text; each new one is filed as long or short, and
 * its overlapping 8-byte words go into the sorted pieces_. Whole tokens are compared with both
 * lists, while a search by piece finds fragments of long forms alone.
 */
#include "trace/secrets.h"

#include <algorithm>
#include <cstring>

#include "common/ascii.h"
#include "common/base64.h"

namespace smsotp::trace {

namespace {

static_assert(kLongSecret == sizeof(std::uint64_t), "a piece is read as one word");

// The caller must make sure 8 bytes remain from `at` on. Byte order does not matter, since both
// sides of a comparison are read this way.
std::uint64_t piece_at(std::string_view bytes, std::size_t at) {
  std::uint64_t piece = 0;
  std::memcpy(&piece, bytes.data() + at, kLongSecret);
  return piece;
}

int hex_value(char c) {
  if (ascii::is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // A '%' without two hex digits after it is kept: "%4" stays, "%40" becomes "@".
    if (text[at] == '%' && at + 2 < text.size() && hex_value(text[at + 1]) >= 0 &&
        hex_value(text[at + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[at + 1]) * 16 + hex_value(text[at + 2]));
      at += 2;
    } else {
      out += text[at];
    }
  }
  return out;
}

// Every byte but the unreserved ones escaped when `all`; otherwise those of a URL's user
// information, as URL writers escape them.
std::string percent_encoded(std::string_view text, bool all) {
  constexpr std::string_view kUserinfoEscaped = " \"#<>?`{}/:;=@[\\]^|";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved =
        ascii::is_alpha(c) || ascii::is_digit(c) || c == '-' || c == '.' || c == '_' || c == '~';
    // '%' is plain when `all` is false, so "a%40" stays as it is there but becomes "a%2540" when
    // `all` is true.
    const bool plain =
        all ? unreserved
            : byte > 0x20 && byte < 0x7F && kUserinfoEscaped.find(c) == std::string_view::npos;
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += "0123456789ABCDEF"[byte >> 4];
      out += "0123456789ABCDEF"[byte & 0xF];
    }
  }
  return out;
}

}  // namespace

void Secrets::add(std::string_view secret) {
  if (secret.empty()) return;
  const std::string decoded = percent_decoded(secret);
  // A secret without escapes decodes to itself; add_form drops the repeated forms.
  for (const std::string_view text : {secret, std::string_view(decoded)}) {
    add_form(std::string(text));
    add_form(percent_encoded(text, true));
    add_form(percent_encoded(text, false));
    add_form(base64_encode(text));
  }
}

void Secrets::add_form(std::string form) {
  if (is_form(form)) return;
  // A form of 10 bytes gives 3 pieces, from offsets 0, 1 and 2; one under 8 gives none.
  for (std::size_t at = 0; at + kLongSecret <= form.size(); ++at) {
    const std::uint64_t piece = piece_at(form, at);
    pieces_.insert(std::ranges::lower_bound(pieces_, piece), piece);
  }
  std::vector<std::string>& forms = form.size() >= kLongSecret ? long_ : short_;
  const auto longer = [&](const std::string& s) { return s.size() >= form.size(); };
  // Goes after every form at least as long, which keeps the longest first. std::move is only a
  // cast, so `longer` still reads an intact form.
  forms.insert(std::ranges::partition_point(forms, longer), std::move(form));
}

bool Secrets::holds_piece_at(std::string_view bytes, std::size_t at) const {
  return at + kLongSecret <= bytes.size() &&
         std::ranges::binary_search(pieces_, piece_at(bytes, at));
}

bool Secrets::is_form(std::string_view token) const {
  return std::ranges::find(long_, token) != long_.end() ||
         std::ranges::find(short_, token) != short_.end();
}

}  // namespace smsotp::trace

/*
 * Percent-encodes bytes according to the chosen URL encode set and decodes such sequences.
 * Membership comes from one 256-entry table built at compile time, with a bit per set, so each
 * test is a lookup and a mask. '%' is in none of the sets, so escapes already present in the input
 * pass through encoding unchanged and are not encoded twice.
 */
#include "gateway/url/percent_encoding.h"

#include <array>
#include <cstdint>

#include "common/ascii.h"

namespace smsotp::gateway::url {

namespace {

// The enumerator's value is the bit position, so a table entry of one byte has room for eight
// sets.
constexpr std::uint8_t bit(EncodeSet set) {
  return std::uint8_t(1u << static_cast<unsigned>(set));
}

// Each byte's membership in every set, one bit per set. Each set contains the one before it
// except fragment, which leaves out '#' and adds '`'.
constexpr std::array<std::uint8_t, 256> make_table() {
  std::array<std::uint8_t, 256> table{};
  const std::uint8_t all = bit(EncodeSet::kC0Control) | bit(EncodeSet::kFragment) |
                           bit(EncodeSet::kQuery) | bit(EncodeSet::kSpecialQuery) |
                           bit(EncodeSet::kPath) | bit(EncodeSet::kUserinfo);
  for (unsigned c = 0; c < 256; ++c) {
    if (c <= 0x1F || c > 0x7E) table[c] = all;
  }
  const auto add = [&table](std::string_view chars, std::uint8_t sets) {
    // The cast keeps the index in 0 to 255 where char is signed.
    for (const char c : chars) table[static_cast<unsigned char>(c)] |= sets;
  };
  const std::uint8_t query_and_up = bit(EncodeSet::kQuery) | bit(EncodeSet::kSpecialQuery) |
                                    bit(EncodeSet::kPath) | bit(EncodeSet::kUserinfo);
  const std::uint8_t path_and_up = bit(EncodeSet::kPath) | bit(EncodeSet::kUserinfo);
  add(" \"<>", bit(EncodeSet::kFragment) | query_and_up);
  add("`", bit(EncodeSet::kFragment) | path_and_up);
  add("#", query_and_up);
  // The apostrophe belongs to the special-query set alone; path and userinfo leave it as it is.
  add("'", bit(EncodeSet::kSpecialQuery));
  add("?^{}", path_and_up);
  // '|' and '\' stay literal in the path set, which the URL parser relies on to recognise "C|" in
  // an already encoded segment.
  add("/:;=@[\\]|", bit(EncodeSet::kUserinfo));
  return table;
}

constexpr std::array<std::uint8_t, 256> kMembership = make_table();

constexpr char kHexUpper[] = "0123456789ABCDEF";

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) {
  return (kMembership[byte] & bit(set)) != 0;
}

void append_encoded(std::string& out, unsigned char byte, EncodeSet set) {
  if (in_encode_set(byte, set)) {
    const char encoded[3] = {'%', kHexUpper[byte >> 4], kHexUpper[byte & 0xF]};
    out.append(encoded, 3);
  } else {
    out.push_back(static_cast<char>(byte));
  }
}

void append_encoded(std::string& out, std::string_view bytes, EncodeSet set) {
  const std::uint8_t mask = bit(set);
  // `run` is the start of the bytes not yet copied. Stretches that need no encoding are appended
  // in one piece, and the last one follows after the loop.
  std::size_t run = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if ((kMembership[byte] & mask) == 0) continue;
    out.append(bytes.data() + run, i - run);
    append_encoded(out, byte, set);
    run = i + 1;
  }
  out.append(bytes.data() + run, bytes.size() - run);
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a cut-off "%4" at the end is copied as it stands.
    if (text[i] == '%' && i + 2 < text.size() && ascii::hex_value(text[i + 1]) >= 0 &&
        ascii::hex_value(text[i + 2]) >= 0) {
      out.push_back(
          static_cast<char>(ascii::hex_value(text[i + 1]) * 16 + ascii::hex_value(text[i + 2])));
      // Decoding makes a single pass, and its output is not read again: "%2541" gives "%41", not
      // "A".
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace smsotp::gateway::url

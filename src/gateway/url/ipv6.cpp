/*
 * Parses IPv6 text into eight 16-bit pieces and writes such pieces back in compressed form. The
 * parser fills pieces from the left and remembers where "::" stood; once the input ends, it moves
 * the pieces after that point to the right end. An IPv4 tail in dotted form is handed to
 * parse_ipv4_tail, which fills two pieces and ends the address.
 */
#include "gateway/url/ipv6.h"

#include "common/ascii.h"

namespace smsotp::gateway::url {

namespace {

using ascii::hex_value;
using ascii::is_digit;

// Reads the dotted IPv4 tail into two pieces at `piece`, consuming the rest of the text.
bool parse_ipv4_tail(std::string_view text, std::size_t& pos, Ipv6Address& address,
                     std::size_t& piece) {
  // The tail needs two pieces, so it can start at piece 6 at the latest.
  if (piece > 6) return false;
  int numbers_seen = 0;
  while (pos < text.size()) {
    if (numbers_seen > 0) {
      if (text[pos] != '.' || numbers_seen >= 4) return false;
      ++pos;
    }
    if (pos >= text.size() || !is_digit(text[pos])) return false;
    int value = -1;
    while (pos < text.size() && is_digit(text[pos])) {
      const int digit = text[pos] - '0';
      // A digit after a leading zero is refused: "0" is valid, "01" is not.
      if (value == 0) return false;
      value = value < 0 ? digit : value * 10 + digit;
      if (value > 255) return false;
      ++pos;
    }
    // Two numbers share a piece, the first moving to the high byte: 192 and 168 give 0xC0A8.
    address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + value);
    ++numbers_seen;
    if (numbers_seen == 2 || numbers_seen == 4) ++piece;
  }
  return numbers_seen == 4;
}

}  // namespace

std::optional<Ipv6Address> parse_ipv6(std::string_view text) {
  Ipv6Address address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t pos = 0;
  // Reading past the end yields a zero byte, so the checks on the opening colons need no bounds
  // test.
  const auto at = [&](std::size_t i) { return i < text.size() ? text[i] : '\0'; };

  if (at(pos) == ':') {
    if (at(pos + 1) != ':') return std::nullopt;
    pos += 2;
    // The compression itself takes one piece, which stays zero, so "::" stands for at least one
    // zero piece.
    compress = ++piece;
  }
  while (pos < text.size()) {
    if (piece == 8) return std::nullopt;
    if (text[pos] == ':') {
      if (compress) return std::nullopt;
      ++pos;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && pos < text.size() && hex_value(text[pos]) >= 0) {
      value = value * 16 + static_cast<unsigned>(hex_value(text[pos]));
      ++pos;
      ++length;
    }
    if (pos < text.size() && text[pos] == '.') {
      if (length == 0) return std::nullopt;
      // The digits just read as hex were the first decimal number, so the tail parser starts again
      // from them.
      pos -= length;
      if (!parse_ipv4_tail(text, pos, address, piece)) return std::nullopt;
      break;
    }
    if (pos < text.size() && text[pos] == ':') {
      ++pos;
      // A single colon must be followed by something; "1:" fails here, while "1::" continues with
      // the second colon.
      if (pos >= text.size()) return std::nullopt;
    } else if (pos < text.size()) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // Swaps from the back, which leaves zeros in the gap. For "1::2", compress is 2 and piece 3,
    // so one swap moves the 2 from index 2 to index 7.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv6(const Ipv6Address& address) {
  // Starting at length 1 with a strict comparison leaves a lone zero piece uncompressed and lets
  // the earlier of two equal runs win. A start of 8 means no run.
  std::size_t best_start = 8, best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j == i ? i + 1 : j;
  }
  static constexpr char kHexLower[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < 8; ++i) {
    if (i == best_start) {
      // After an earlier piece its separator is already written, so one more colon completes the
      // "::".
      out += i == 0 ? "::" : ":";
      i += best_length - 1;
      continue;
    }
    const unsigned piece = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned nibble = (piece >> shift) & 0xF;
      // Leading zero nibbles are skipped except the last, so a zero piece prints as "0".
      if (nibble == 0 && !started && shift > 0) continue;
      started = true;
      out.push_back(kHexLower[nibble]);
    }
    if (i < 7) out.push_back(':');
  }
  return out;
}

}  // namespace smsotp::gateway::url

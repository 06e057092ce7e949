/*
 * Reads and writes IPv4 addresses in two syntaxes. The URL form goes through parse_number, which
 * accepts three radixes, and lets the last number fill whatever bytes the earlier ones leave. The
 * strict dotted form has its own scanner and shares none of that leniency. Both yield the address
 * with its first byte in the highest bits, which is the order serialize_ipv4 expects.
 */
#include "gateway/url/ipv4.h"

#include "common/ascii.h"

namespace smsotp::gateway::url {

namespace {

// Values above 2^32 are clamped there: every one of them is too large for any part.
constexpr std::uint64_t kTooLarge = std::uint64_t{1} << 32;

// Decimal and octal digits are hex digits too, so one lookup serves every radix and the comparison
// drops those too large for it.
int digit_value(char c, int radix) {
  const int value = ascii::hex_value(c);
  return value < radix ? value : -1;
}

// A bare "0x" has no digits left after the prefix and counts as zero, while "08" fails because 8
// is no octal digit.
std::optional<std::uint64_t> parse_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int radix = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    radix = 16;
  } else if (text.size() >= 2 && text[0] == '0') {
    text.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    const int digit = digit_value(c, radix);
    if (digit < 0) return std::nullopt;
    value = value * static_cast<unsigned>(radix) + static_cast<unsigned>(digit);
    // Clamping at every digit keeps the next multiplication within 64 bits however long the text
    // is.
    if (value > kTooLarge) value = kTooLarge;
  }
  return value;
}

std::string_view without_trailing_dot(std::string_view host) {
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  return host;
}

}  // namespace

bool ends_in_a_number(std::string_view host) {
  if (host == ".") return false;
  host = without_trailing_dot(host);
  const std::size_t dot = host.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  if (last.empty()) return false;
  if (last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return parse_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view host) {
  if (host != ".") host = without_trailing_dot(host);
  std::uint64_t numbers[4] = {};
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = host.find('.', start);
    const std::string_view part =
        host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Tested before the store, so a fifth part cannot write past the array.
    if (count == 4) return std::nullopt;
    const auto number = parse_number(part);
    if (!number) return std::nullopt;
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  const std::uint64_t last = numbers[count - 1];
  // The last number may use the bytes not taken by the others: below 2^32 when alone, below 2^8 as
  // the fourth. In "127.1" it may reach 2^24 - 1, and the result is 127.0.0.1.
  if (last >= (std::uint64_t{1} << (8 * (5 - count)))) return std::nullopt;
  std::uint64_t address = last;
  for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift > 0) out.push_back('.');
  }
  return out;
}

std::optional<std::uint32_t> parse_dotted_decimal(std::string_view text) {
  std::uint32_t address = 0;
  std::size_t pos = 0;
  for (int number = 0; number < 4; ++number) {
    if (number > 0 && (pos >= text.size() || text[pos++] != '.')) return std::nullopt;
    const std::size_t start = pos;
    unsigned value = 0;
    // Up to four digits are read so that an overlong number shows up as digits > 3, while value
    // stays at 9999 or less.
    while (pos < text.size() && pos - start < 4 && text[pos] >= '0' && text[pos] <= '9') {
      value = value * 10 + static_cast<unsigned>(text[pos++] - '0');
    }
    const std::size_t digits = pos - start;
    if (digits == 0 || digits > 3 || value > 255 || (digits > 1 && text[start] == '0')) {
      return std::nullopt;
    }
    address = address << 8 | value;
  }
  // Text after the fourth number makes the whole input invalid.
  if (pos != text.size()) return std::nullopt;
  return address;
}

}  // namespace smsotp::gateway::url

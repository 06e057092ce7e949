#include "gateway/url/host_parser.h"

#include <array>

#include "common/ascii.h"
#include "common/utf8.h"
#include "gateway/url/idna/domain_to_ascii.h"
#include "gateway/url/ipv4.h"
#include "gateway/url/ipv6.h"
#include "gateway/url/percent_encoding.h"

namespace smsotp::gateway::url {

namespace {

constexpr std::string_view kForbiddenHostBytes{"\0\t\n\r #/:<>?@[\\]^|", 17};

// 1: forbidden host code point; 2: forbidden domain code point (every forbidden host code point
// is one too).
constexpr std::array<unsigned char, 128> make_forbidden_table() {
  std::array<unsigned char, 128> table{};
  for (unsigned c = 0; c <= 0x1F; ++c) table[c] = 2;
  table['%'] = table[0x7F] = 2;
  for (const char c : kForbiddenHostBytes) table[static_cast<unsigned char>(c)] = 3;
  return table;
}

constexpr std::array<unsigned char, 128> kForbidden = make_forbidden_table();

bool is_forbidden_host_byte(unsigned char c) {
  return c < 0x80 && (kForbidden[c] & 1) != 0;
}
bool is_forbidden_domain_byte(unsigned char c) {
  return c < 0x80 && (kForbidden[c] & 2) != 0;
}

// Domain to ASCII without strictness: an all-ASCII domain that ToASCII rejects (one with a
// malformed "xn--" label, say) comes out lower-cased instead.
std::optional<std::string> lenient_domain_to_ascii(std::string domain) {
  if (ascii::is_ascii(domain)) {
    if (auto converted = idna::domain_to_ascii(domain)) return converted;
    ascii::lower_in_place(domain);
    return domain;
  }
  // Malformed UTF-8 decodes to U+FFFD, which ToASCII always rejects.
  if (!utf8::is_valid(domain)) return std::nullopt;
  auto converted = idna::domain_to_ascii(domain);
  if (!converted || converted->empty()) return std::nullopt;
  return converted;
}

Result<Host, UrlFault> parse_opaque_host(std::string_view input) {
  for (const char c : input) {
    if (is_forbidden_host_byte(static_cast<unsigned char>(c))) {
      return failure(UrlFault::kInvalidDomainCharacter);
    }
  }
  Host host{.kind = input.empty() ? HostKind::kEmpty : HostKind::kOpaque};
  append_encoded(host.text, input, EncodeSet::kC0Control);
  return host;
}

}  // namespace

Result<Host, UrlFault> parse_host(std::string_view input, bool special) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return failure(UrlFault::kInvalidIpv6Address);
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return failure(UrlFault::kInvalidIpv6Address);
    return Host{.kind = HostKind::kIpv6, .text = serialize_ipv6(*address)};
  }
  if (!special) return parse_opaque_host(input);

  // The common case, ASCII with nothing to decode and no "xn--" label, skips the long way.
  const bool encoded = input.find('%') != std::string_view::npos;
  auto ascii = encoded ? std::nullopt : idna::plain_ascii_domain(input);
  if (!ascii) ascii = lenient_domain_to_ascii(encoded ? percent_decode(input) : std::string(input));
  if (!ascii) return failure(UrlFault::kInvalidInternationalDomainName);
  for (const char c : *ascii) {
    if (is_forbidden_domain_byte(static_cast<unsigned char>(c))) {
      return failure(UrlFault::kInvalidInternationalDomainName);
    }
  }
  if (ends_in_a_number(*ascii)) {
    const auto address = parse_ipv4(*ascii);
    if (!address) return failure(UrlFault::kInvalidIpv4Address);
    return Host{.kind = HostKind::kIpv4, .text = serialize_ipv4(*address)};
  }
  return Host{.kind = HostKind::kDomain, .text = std::move(*ascii)};
}

}  // namespace smsotp::gateway::url

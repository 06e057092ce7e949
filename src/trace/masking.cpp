#include "trace/masking.h"

#include <algorithm>

#include "common/ascii.h"
#include "common/utf8.h"

namespace smsotp::trace {

namespace {

constexpr std::string_view kMask = "***";

// The header's name and ": " kept, its value replaced.
bool mask_credential_header(std::string& line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string::npos) return false;
  std::string_view name(line.data(), colon);
  if (!ascii::equals_ignoring_case(name, "authorization") &&
      !ascii::equals_ignoring_case(name, "proxy-authorization")) {
    return false;
  }
  std::string_view value = std::string_view(line).substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  const std::size_t blank = value.find(' ');
  const std::string scheme(blank == std::string_view::npos ? std::string_view()
                                                           : value.substr(0, blank));
  line.resize(colon + 1);
  line += ' ';
  if (!scheme.empty()) line += scheme + ' ';
  line += kMask;
  return true;
}

// "://user:secret@" in any URL of the line; the user name stays.
void mask_url_passwords(std::string& line) {
  std::size_t from = 0;
  while ((from = line.find("://", from)) != std::string::npos) {
    const std::size_t start = from + 3;
    const std::size_t end = line.find_first_of("/?#\"' \t<>", start);
    const std::string_view authority =
        std::string_view(line).substr(start, end == std::string::npos ? end : end - start);
    const std::size_t at = authority.rfind('@');
    from = start;
    if (at == std::string_view::npos) continue;
    const std::size_t colon = authority.substr(0, at).find(':');
    if (colon == std::string_view::npos) continue;
    line.replace(start + colon + 1, at - colon - 1, kMask);
  }
}

void mask_secrets(std::string& line, const std::vector<std::string>& secrets) {
  for (const std::string& secret : secrets) {
    if (secret.empty()) continue;
    std::size_t at = 0;
    while ((at = line.find(secret, at)) != std::string::npos) {
      line.replace(at, secret.size(), kMask);
      at += kMask.size();
    }
  }
}

}  // namespace

std::string masked(std::string_view line, const std::vector<std::string>& secrets) {
  std::string out(line);
  if (!mask_credential_header(out)) mask_url_passwords(out);
  mask_secrets(out, secrets);
  return out;
}

std::string escaped(std::string_view bytes) {
  const bool keep_high = utf8::is_valid(bytes);
  std::string out;
  out.reserve(bytes.size());
  constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7F || (byte >= 0x80 && !keep_high)) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace smsotp::trace

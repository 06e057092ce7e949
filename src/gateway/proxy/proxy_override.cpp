#include "gateway/proxy/proxy_override.h"

#include <algorithm>

#include "common/ascii.h"

namespace smsotp::gateway::proxy {

namespace {

constexpr std::string_view kLocal = "<local>";
constexpr std::string_view kBlanks = " \t\r\n";

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) { return ascii::to_lower(c); });
  return out;
}

// `pattern` against `text`, both in lower case, "*" matching any run. On a mismatch after a "*",
// that "*" takes one character more; only the last "*" seen ever needs to, so the time is at
// worst the product of the lengths, never exponential.
bool matches(std::string_view pattern, std::string_view text) {
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

ProxyOverride::ProxyOverride(std::string_view text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    const std::string entry = lower(trimmed(text.substr(start, end - start)));
    if (entry == kLocal) {
      local_ = true;
    } else if (!entry.empty()) {
      patterns_.push_back(entry);
    }
    start = end + 1;
  }
}

bool ProxyOverride::bypasses(const url::Host& host) const {
  const bool ip = host.kind == url::HostKind::kIpv4 || host.kind == url::HostKind::kIpv6;
  if (local_ && !ip && host.text.find('.') == std::string::npos) return true;
  const std::string name = lower(host.text);
  return std::any_of(patterns_.begin(), patterns_.end(),
                     [&](const std::string& pattern) { return matches(pattern, name); });
}

}  // namespace smsotp::gateway::proxy

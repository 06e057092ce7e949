#include "gateway/proxy/registry_proxies.h"

#include <string>

#include "gateway/proxy/proxy_address.h"

namespace smsotp::gateway::proxy {
namespace {

constexpr std::string_view kSchemeSeparator = "://";

void set_entry(SystemProxies& proxies, std::string_view protocol, std::string_view address) {
  if (auto proxy = parse_proxy_address(address)) proxies[std::string(protocol)] = *proxy;
}

std::string with_scheme(std::string_view address) {
  return begins_with_scheme(address) ? std::string(address) : "http://" + std::string(address);
}

}  // namespace

bool begins_with_scheme(std::string_view text) {
  const std::size_t at = text.find(kSchemeSeparator);
  if (at == std::string_view::npos || at == 0) return false;
  return text.substr(0, at).find_first_of(":/") == std::string_view::npos;
}

SystemProxies parse_registry_proxy_text(std::string_view text) {
  SystemProxies proxies;
  if (text.find('=') == std::string_view::npos) {
    if (begins_with_scheme(text)) {
      set_entry(proxies, text.substr(0, text.find(kSchemeSeparator)), text);
    } else {
      const std::string address = "http://" + std::string(text);
      set_entry(proxies, "http", address);
      set_entry(proxies, "https", address);
    }
    return proxies;
  }

  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(';', start);
    const std::string_view part =
        text.substr(start, end == std::string_view::npos ? end : end - start);
    const std::size_t equals = part.find('=');
    if (equals == std::string_view::npos || part.find('=', equals + 1) != std::string_view::npos) {
      return {};
    }
    set_entry(proxies, part.substr(0, equals), with_scheme(part.substr(equals + 1)));
    if (end == std::string_view::npos) return proxies;
    start = end + 1;
  }
}

}  // namespace smsotp::gateway::proxy

// The proxy setting texts as the user writes them: a proxy address, the registry proxy text, and
// a bypass list (NO_PROXY's, and the registry's) tried against a host ("list\nhost").
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "gateway/proxy/no_proxy.h"
#include "gateway/proxy/proxy_address.h"
#include "gateway/proxy/proxy_override.h"
#include "gateway/proxy/registry_proxies.h"
#include "gateway/proxy/tunnel_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace smsotp::gateway::proxy;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (const auto proxy = parse_proxy_address(text)) (void)proxy->authorization();
  (void)parse_registry_proxy_text(text);
  (void)check_tunnel_reply(text);

  const std::size_t newline = text.find('\n');
  const std::string_view list = text.substr(0, newline);
  const std::string_view host = newline == std::string_view::npos ? "" : text.substr(newline + 1);
  if (const auto no_proxy = parse_no_proxy(list)) (void)no_proxy->bypasses(host);
  (void)ProxyOverride(list).bypasses({smsotp::gateway::url::HostKind::kDomain, std::string(host)});
  return 0;
}

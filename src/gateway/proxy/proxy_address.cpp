#include "gateway/proxy/proxy_address.h"

#include <string>

#include "common/base64.h"
#include "common/utf8.h"
#include "common/white_space.h"
#include "gateway/url/percent_encoding.h"
#include "gateway/url/url_parser.h"

namespace smsotp::gateway::proxy {

std::optional<std::string> ProxyAddress::authorization() const {
  if (!credentials) return std::nullopt;
  return "Basic " + base64_encode(credentials->username + ":" + credentials->password);
}

std::optional<ProxyAddress> parse_proxy_address(std::string_view text) {
  if (!utf8::is_valid(text)) return std::nullopt;
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return std::nullopt;

  auto parsed = url::parse(trimmed);
  // "host:port" parses as a URL whose scheme is the host name, and has no host.
  const bool retry =
      parsed ? !parsed->host.has_value() : parsed.error() == url::UrlFault::kRelativeUrlWithoutBase;
  if (retry) parsed = url::parse("http://" + std::string(trimmed));
  if (!parsed) return std::nullopt;

  const url::Url& address = *parsed;
  if (address.scheme != "http" && address.scheme != "https") return std::nullopt;
  const auto port = address.port_or_default();
  if (!address.host || !port) return std::nullopt;

  ProxyAddress proxy{.scheme = address.scheme, .host = *address.host, .port = *port};
  if (!address.password.empty()) {
    proxy.credentials = ProxyCredentials{url::percent_decode(address.username),
                                         url::percent_decode(address.password)};
  }
  return proxy;
}

}  // namespace smsotp::gateway::proxy

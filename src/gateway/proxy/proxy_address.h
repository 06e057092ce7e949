#pragma once
// A proxy, and the rule that makes a proxy setting's text into one or passes it over.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gateway/url/url.h"

namespace smsotp::gateway::proxy {

struct ProxyCredentials {
  std::string username;  // percent-decoded
  std::string password;  // percent-decoded

  friend bool operator==(const ProxyCredentials&, const ProxyCredentials&) = default;
};

// One proxy. It holds a password: never format it into any text that could be shown.
struct ProxyAddress {
  std::string scheme;  // "http" or "https"
  url::Host host;
  std::uint16_t port = 80;  // the given port, else the scheme's default
  std::optional<ProxyCredentials> credentials;

  // "Basic " + Base64(user ":" password), when there are credentials.
  std::optional<std::string> authorization() const;

  friend bool operator==(const ProxyAddress&, const ProxyAddress&) = default;
};

// The text, trimmed of white space, as an absolute http or https URL; a text without a scheme
// ("proxy:3128", "10.0.0.1:8080") is read as "http://" + text. Credentials only when a password
// is given. nullopt for empty or blank text, text that is not UTF-8, a text that does not parse
// and any other scheme.
std::optional<ProxyAddress> parse_proxy_address(std::string_view text);

}  // namespace smsotp::gateway::proxy

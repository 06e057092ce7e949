#pragma once
// The bypass list: hosts reached directly even when a proxy is set.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gateway/proxy/environment_lookup.h"
#include "gateway/proxy/ip_network.h"

namespace smsotp::gateway::proxy {

struct NoProxyList {
  std::vector<IpAddress> addresses;
  std::vector<IpNetwork> networks;
  std::vector<std::string> domains;  // trimmed, otherwise as written (empty ones too)
  std::vector<std::string> entries;  // every entry, trimmed, in the order written: for a trace

  // `host` is a URL's host without brackets. An IP host is bypassed when an address entry
  // equals it or a network entry holds it; a name when a domain entry equals it or ends it at a
  // "." boundary (".example.com" and "example.com" both cover "a.example.com"). Comparisons are
  // byte for byte. "*" bypasses every host.
  bool bypasses(std::string_view host) const;
  // Which entry bypasses `host`, as a trace shows it ("entry \".example.com\"", "entry
  // 10.0.0.1", "a network entry holding 10.0.0.1"); nullopt when none does.
  std::optional<std::string> bypassing_entry(std::string_view host) const;
  // A domain entry that would bypass `host` but for its case ("LOCALHOST" for "localhost"),
  // when none bypasses it as written; such an entry is easily taken for a match.
  std::optional<std::string> case_mismatch(std::string_view host) const;
};

// The value split at ",", each piece trimmed and sorted into networks, addresses and domains.
// An empty value gives no list.
std::optional<NoProxyList> parse_no_proxy(std::string_view value);

// NO_PROXY, or no_proxy when NO_PROXY is unset or not UTF-8. `variable`, when given, is set to
// the name of the one read.
std::optional<NoProxyList> no_proxy_from(const EnvironmentLookup& environment,
                                         const char** variable = nullptr);

}  // namespace smsotp::gateway::proxy

#pragma once
// The bypass list of the Internet Settings ("ProxyOverride"): the hosts that go direct although
// the same settings give a proxy. It applies to that proxy only; a proxy from the environment has
// NO_PROXY for this.

#include <string>
#include <string_view>
#include <vector>

#include "gateway/url/url.h"

namespace smsotp::gateway::proxy {

class ProxyOverride {
 public:
  ProxyOverride() = default;
  // Entries separated by ";", trimmed of blanks; empty entries are passed over. Windows' own
  // programs read the list so.
  explicit ProxyOverride(std::string_view text);

  // An entry is a pattern over the whole host name in which "*" stands for any run of characters,
  // compared without regard to ASCII case; "<local>" covers every host name without a dot (a
  // machine on the local network), but no IP address.
  bool bypasses(const url::Host& host) const;

  bool operator==(const ProxyOverride&) const = default;

 private:
  std::vector<std::string> patterns_;  // in lower case
  bool local_ = false;
};

}  // namespace smsotp::gateway::proxy

#include "gateway/url/url_fault.h"

namespace smsotp::gateway::url {

std::string_view fault_text(UrlFault fault) {
  switch (fault) {
    case UrlFault::relative_url_without_base:
      return "relative URL without a base";
    case UrlFault::relative_url_with_cannot_be_a_base_base:
      return "relative URL with a cannot-be-a-base base";
    case UrlFault::empty_host:
      return "empty host";
    case UrlFault::invalid_international_domain_name:
      return "invalid international domain name";
    case UrlFault::invalid_port:
      return "invalid port number";
    case UrlFault::invalid_ipv4_address:
      return "invalid IPv4 address";
    case UrlFault::invalid_ipv6_address:
      return "invalid IPv6 address";
    case UrlFault::invalid_domain_character:
      return "invalid domain character";
  }
  return "invalid URL";
}

std::string_view fault_name(UrlFault fault) {
  switch (fault) {
    case UrlFault::relative_url_without_base:
      return "RelativeUrlWithoutBase";
    case UrlFault::relative_url_with_cannot_be_a_base_base:
      return "RelativeUrlWithCannotBeABaseBase";
    case UrlFault::empty_host:
      return "EmptyHost";
    case UrlFault::invalid_international_domain_name:
      return "IdnaError";
    case UrlFault::invalid_port:
      return "InvalidPort";
    case UrlFault::invalid_ipv4_address:
      return "InvalidIpv4Address";
    case UrlFault::invalid_ipv6_address:
      return "InvalidIpv6Address";
    case UrlFault::invalid_domain_character:
      return "InvalidDomainCharacter";
  }
  return "InvalidUrl";
}

}  // namespace smsotp::gateway::url

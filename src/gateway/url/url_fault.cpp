/*
 * Turns a parser fault into fixed text: fault_text gives a readable phrase and fault_name an
 * identifier. Both return views of string literals, which stay valid for the whole run of the
 * program.
 */
#include "gateway/url/url_fault.h"

namespace smsotp::gateway::url {

std::string_view fault_text(UrlFault fault) {
  // There is no default case, so a compiler can warn when a new enumerator is left out. kLast
  // shares its value with kInvalidDomainCharacter and must not get a case label of its own.
  switch (fault) {
    case UrlFault::kRelativeUrlWithoutBase:
      return "relative URL without a base";
    case UrlFault::kRelativeUrlWithCannotBeABaseBase:
      return "relative URL with a cannot-be-a-base base";
    case UrlFault::kEmptyHost:
      return "empty host";
    case UrlFault::kInvalidInternationalDomainName:
      return "invalid international domain name";
    case UrlFault::kInvalidPort:
      return "invalid port number";
    case UrlFault::kInvalidIpv4Address:
      return "invalid IPv4 address";
    case UrlFault::kInvalidIpv6Address:
      return "invalid IPv6 address";
    case UrlFault::kInvalidDomainCharacter:
      return "invalid domain character";
  }
  // Reached only for a value that matches none of the cases.
  return "invalid URL";
}

std::string_view fault_name(UrlFault fault) {
  switch (fault) {
    case UrlFault::kRelativeUrlWithoutBase:
      return "RelativeUrlWithoutBase";
    case UrlFault::kRelativeUrlWithCannotBeABaseBase:
      return "RelativeUrlWithCannotBeABaseBase";
    case UrlFault::kEmptyHost:
      return "EmptyHost";
    // This name does not follow the enumerator's, so names cannot be generated from the enum.
    case UrlFault::kInvalidInternationalDomainName:
      return "IdnaError";
    case UrlFault::kInvalidPort:
      return "InvalidPort";
    case UrlFault::kInvalidIpv4Address:
      return "InvalidIpv4Address";
    case UrlFault::kInvalidIpv6Address:
      return "InvalidIpv6Address";
    case UrlFault::kInvalidDomainCharacter:
      return "InvalidDomainCharacter";
  }
  return "InvalidUrl";
}

}  // namespace smsotp::gateway::url

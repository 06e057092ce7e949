#pragma once
// Why the URL parser refused an input.

#include <string_view>

namespace smsotp::gateway::url {

// The parser's failures, each with the text an operator sees and the name shown in dumps.
enum class UrlFault {
  kRelativeUrlWithoutBase,
  kRelativeUrlWithCannotBeABaseBase,
  kEmptyHost,
  kInvalidInternationalDomainName,
  kInvalidPort,
  kInvalidIpv4Address,
  kInvalidIpv6Address,
  kInvalidDomainCharacter,
};

std::string_view fault_text(UrlFault fault);  // "relative URL without a base", ...
std::string_view fault_name(UrlFault fault);  // "RelativeUrlWithoutBase", ...

}  // namespace smsotp::gateway::url

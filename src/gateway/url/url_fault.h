#pragma once
// Why the URL parser refused an input.

namespace smsotp::gateway::url {

// The parser's failures; the text an operator sees and the name shown in dumps are in
// gateway/failure_texts.cpp.
enum class UrlFault {
  kRelativeUrlWithoutBase,
  kRelativeUrlWithCannotBeABaseBase,
  kEmptyHost,
  kInvalidInternationalDomainName,
  kInvalidPort,
  kInvalidIpv4Address,
  kInvalidIpv6Address,
  kInvalidDomainCharacter,
  kLast = kInvalidDomainCharacter,
};

}  // namespace smsotp::gateway::url

#pragma once
// UTS #46 ToASCII with the options the URL Standard uses for hosts: CheckHyphens false,
// CheckBidi true, CheckJoiners true, UseSTD3ASCIIRules false, Transitional_Processing false,
// VerifyDnsLength false.

#include <optional>
#include <string>
#include <string_view>

namespace smsotp::gateway::url::idna {

// Returns the ASCII form of `domain`, or nullopt when processing records an error. A domain that
// is not valid UTF-8 is an error. A pure-ASCII domain with no label starting with "xn--" (in any
// case) is only lower-cased.
std::optional<std::string> domain_to_ascii(std::string_view domain);

// The common case on its own: a pure-ASCII domain with no "xn--" label comes out lower-cased,
// exactly as domain_to_ascii gives it; nullopt for every other domain.
std::optional<std::string> plain_ascii_domain(std::string_view domain);

}  // namespace smsotp::gateway::url::idna

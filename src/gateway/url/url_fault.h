#pragma once
// Why the URL parser refused an input.

#include <string_view>

namespace smsotp::gateway::url {

// The parser's failures, each with the text an operator sees and the name shown in dumps.
enum class UrlFault {
  relative_url_without_base,
  relative_url_with_cannot_be_a_base_base,
  empty_host,
  invalid_international_domain_name,
  invalid_port,
  invalid_ipv4_address,
  invalid_ipv6_address,
  invalid_domain_character,
};

std::string_view fault_text(UrlFault fault);  // "relative URL without a base", ...
std::string_view fault_name(UrlFault fault);  // "RelativeUrlWithoutBase", ...

}  // namespace smsotp::gateway::url

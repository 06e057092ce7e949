#pragma once
// The host parser: bracketed IPv6 addresses, opaque hosts of non-special schemes, and domains,
// which go through domain to ASCII and may turn out to be IPv4 addresses.

#include <string_view>

#include "common/result.h"
#include "gateway/url/url.h"
#include "gateway/url/url_fault.h"

namespace smsotp::gateway::url {

// `input` is the host as written (raw bytes, percent-encoded or not). `special` selects the
// domain path; otherwise the host is opaque. Never gives the empty host for a special scheme's
// non-empty input.
Result<Host, UrlFault> parse_host(std::string_view input, bool special);

}  // namespace smsotp::gateway::url

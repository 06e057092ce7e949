#pragma once
// Where a request goes, in the two forms its head carries. Neither holds the URL's user name or
// password: they would reach a proxy, a server's logs or a peer on another host in the clear.

#include <string>

#include "gateway/url/url.h"

namespace smsotp::gateway {

// The request line's target: the path and query ("/" when empty), or, in absolute form for an
// http request through a proxy, the whole URL without user information and fragment.
std::string request_target(const url::Url& target, bool absolute_form);

// The host header's value: the host (IPv6 in brackets), then ":" and the port when the URL names
// one other than its scheme's default.
std::string host_header(const url::Url& target);

}  // namespace smsotp::gateway

#pragma once
// The request head exactly as it goes on the wire; only these bytes and the body are sent. Of
// the client's own headers, host and content-length are added here; proxy-authorization (plain
// http through a proxy), accept (when the request has none) and referer (after a redirect) are
// put into the header list before it comes here.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "gateway/header_list.h"

namespace smsotp::gateway {

// `method` SP `target` SP "HTTP/1.1" CRLF, then every header of `headers` in its order as
// "name: value" CRLF, then "host: " `host`, then "content-length: " when `content_length` is
// given, then the empty line.
std::string render_request_head(std::string_view method, std::string_view target,
                                const HeaderList& headers, std::string_view host,
                                std::optional<std::size_t> content_length);

}  // namespace smsotp::gateway

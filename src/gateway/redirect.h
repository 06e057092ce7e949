#pragma once
// The redirect policy: whether a final response leads to a follow-up request, and what that
// request is. No I/O; the exchange applies the answer.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "gateway/send_request.h"
#include "gateway/url/url.h"

namespace smsotp::gateway {

// The redirects followed at most: the redirect response after them ends the exchange.
inline constexpr std::size_t kRedirectLimit = 9;

// The response is the outcome (not a redirect status, or no usable location).
struct NotFollowed {};
// The limit is reached; the error names the URL that gave the response.
struct TooManyRedirects {};
// The location names a scheme other than http and https.
struct SchemeNotAllowed {
  url::Url url;
};

using RedirectStep = std::variant<NotFollowed, HttpRequest, TooManyRedirects, SchemeNotAllowed>;

// `current` is the request that got the final response `status` with `location` (the first
// location header's raw value). A followed or refused redirect appends the current URL to
// `visited`. The follow-up after 301, 302 and 303 is a GET without body and without content
// headers; after 307 and 308 it repeats the method and body. The credential headers are dropped
// when the scheme, host or port changes, so that neither another host nor a clear-text
// connection gets them; the referer names the previous URL unless that would leak an https
// address to an http one.
RedirectStep next_redirect(const HttpRequest& current, std::uint16_t status,
                           const std::optional<std::string>& location,
                           std::vector<url::Url>& visited);

}  // namespace smsotp::gateway

#include "gateway/redirect.h"

#include "common/utf8.h"
#include "gateway/url/url_parser.h"

namespace smsotp::gateway {

namespace {

constexpr const char* kSensitiveHeaders[] = {"authorization", "cookie", "cookie2",
                                             "proxy-authorization", "www-authenticate"};
constexpr const char* kContentHeaders[] = {"content-type", "content-length", "content-encoding",
                                           "transfer-encoding"};

bool is_redirect_status(std::uint16_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool same_origin_endpoint(const url::Url& a, const url::Url& b) {
  return a.scheme == b.scheme && a.host_serialized() == b.host_serialized() &&
         a.port_or_default() == b.port_or_default();
}

std::string referer_text(url::Url previous) {
  previous.username.clear();
  previous.password.clear();
  return previous.href(/*exclude_fragment=*/true);
}

}  // namespace

RedirectStep next_redirect(const HttpRequest& current, std::uint16_t status,
                           const std::optional<std::string>& location,
                           std::vector<url::Url>& visited) {
  if (!is_redirect_status(status) || !location || !utf8::is_valid(*location)) {
    return NotFollowed{};
  }
  const url::Url& previous = current.url;
  auto resolved = url::parse(*location, &previous);
  if (!resolved) return NotFollowed{};

  visited.push_back(previous);
  if (visited.size() > kRedirectLimit) return TooManyRedirects{};
  url::Url& next = *resolved;
  if (next.scheme != "http" && next.scheme != "https") return SchemeNotAllowed{std::move(next)};

  HttpRequest follow{current.method, next, current.headers, current.body};
  if (status == 301 || status == 302 || status == 303) {
    follow.method = "GET";
    follow.body.clear();
    for (const char* name : kContentHeaders) follow.headers.remove(name);
  }
  if (!same_origin_endpoint(previous, next)) {
    for (const char* name : kSensitiveHeaders) follow.headers.remove(name);
  }
  const bool downgrade = previous.scheme == "https" && next.scheme == "http";
  std::string referer = referer_text(previous);
  if (!downgrade && is_valid_header_value(referer)) {
    follow.headers.set("referer", std::move(referer));
  } else {
    follow.headers.remove("referer");
  }
  return follow;
}

}  // namespace smsotp::gateway

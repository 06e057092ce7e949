// A URL and a redirect location ("url\nlocation", after a byte that picks the status): the request
// and its follow-up as they would go on the wire. Their targets, host headers and CONNECT
// authorities must hold no control byte and no user information, their heads must keep one line
// per header, and no credential may follow a change of scheme, host or port.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gateway/proxy/tunnel_reply.h"
#include "gateway/redirect.h"
#include "gateway/request_head.h"
#include "gateway/request_target.h"
#include "gateway/url/url_parser.h"

namespace {

using namespace smsotp::gateway;
using smsotp::gateway::proxy::connect_request;
namespace url = smsotp::gateway::url;

constexpr const char* kCredentials[] = {"authorization", "proxy-authorization", "cookie", "cookie2",
                                        "www-authenticate"};

bool has_control_byte(std::string_view text) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

bool has_user_information(std::string_view text) {
  const auto parsed = url::parse(text);
  return !parsed || !parsed->username.empty() || !parsed->password.empty();
}

void check_wire_form(const HttpRequest& request) {
  const url::Url& target = request.url;
  const std::string origin = request_target(target, false);
  const std::string absolute = request_target(target, true);
  const std::string host = host_header(target);
  const std::string authority =
      target.host_serialized() + ":" + std::to_string(target.port_or_default().value_or(0));
  for (const std::string_view part : {std::string_view(origin), std::string_view(absolute)}) {
    if (has_control_byte(part) || part.find(' ') != std::string_view::npos) __builtin_trap();
  }
  for (const std::string_view part : {std::string_view(host), std::string_view(authority)}) {
    if (has_control_byte(part) || part.find('@') != std::string_view::npos) __builtin_trap();
  }
  if (has_user_information(absolute)) __builtin_trap();
  if (absolute.find('#') != std::string::npos) __builtin_trap();

  // One line per header, the request line, host, content-length and the empty line.
  const std::string head =
      render_request_head(request.method, absolute, request.headers, host, request.body.size());
  std::size_t crlf = 0;
  for (std::size_t at = head.find("\r\n"); at != std::string::npos;
       at = head.find("\r\n", at + 2)) {
    ++crlf;
  }
  const auto line_feeds = static_cast<std::size_t>(std::count(head.begin(), head.end(), '\n'));
  const auto returns = static_cast<std::size_t>(std::count(head.begin(), head.end(), '\r'));
  if (crlf != request.headers.entries().size() + 4 || line_feeds != crlf || returns != crlf) {
    __builtin_trap();
  }

  const std::string tunnel =
      connect_request(target.host_serialized(), target.port_or_default().value_or(0), std::nullopt);
  if (tunnel.find("\r\n\r\n") != tunnel.size() - 4) __builtin_trap();
}

bool same_endpoint(const url::Url& a, const url::Url& b) {
  return a.scheme == b.scheme && a.host_serialized() == b.host_serialized() &&
         a.port_or_default() == b.port_or_default();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr std::uint16_t kStatuses[] = {301, 302, 303, 307, 308};
  const std::uint16_t status = kStatuses[data[0] % 5];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t newline = text.find('\n');
  const std::string_view first = text.substr(0, newline);
  const std::optional<std::string> location =
      newline == std::string_view::npos ? std::nullopt
                                        : std::optional<std::string>(text.substr(newline + 1));

  auto start = url::parse(first);
  if (!start || (start->scheme != "http" && start->scheme != "https") || !start->host) {
    start = url::parse("https://user:secret@gw.example:8443/a/b?q#f");
  }
  HttpRequest current{"POST", *std::move(start), {}, "{}"};
  for (const char* name : kCredentials) current.headers.append(name, "secret");
  check_wire_form(current);

  std::vector<url::Url> visited;
  const RedirectStep step = next_redirect(current, status, location, visited);
  const auto* next = std::get_if<HttpRequest>(&step);
  if (!next) return 0;
  check_wire_form(*next);
  if (!same_endpoint(current.url, next->url)) {
    for (const char* name : kCredentials) {
      if (next->headers.contains(name)) __builtin_trap();  // a credential went elsewhere
    }
  }
  for (const auto& header : next->headers.entries()) {
    if (header.name == "referer" && has_user_information(header.value)) __builtin_trap();
  }
  return 0;
}

/*
 * Derives the text forms of a parsed Url from its stored parts. Those parts are already encoded,
 * so the functions only join them with delimiters and encode nothing again. An optional part that
 * is present but empty still gets its delimiter, which keeps "?" and "#" at the end of a URL.
 */
#include "gateway/url/url.h"

#include "gateway/url/host_port.h"
#include "gateway/url/special_scheme.h"

namespace smsotp::gateway::url {

bool Url::is_special() const {
  return scheme_info(scheme).special;
}

std::optional<std::uint16_t> Url::port_or_default() const {
  return port ? port : scheme_info(scheme).default_port;
}

std::string Url::host_serialized() const {
  return host ? bracketed_host(*host) : std::string();
}

std::string Url::request_target() const {
  // An HTTP request line needs a path, so an empty one with the query "x" gives "/?x".
  std::string target = path.empty() ? "/" : path;
  if (query) {
    target.push_back('?');
    target += *query;
  }
  return target;
}

std::string Url::href(bool exclude_fragment) const {
  std::string out;
  // The 32 spare bytes cover delimiters and port; this is only a size hint.
  out.reserve(scheme.size() + username.size() + password.size() + path.size() + 32 +
              (host ? host->text.size() : 0) + (query ? query->size() : 0) +
              (fragment ? fragment->size() : 0));
  out += scheme;
  out.push_back(':');
  if (host) {
    out += "//";
    // A password without a username is still written, as ":secret@".
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) {
        out.push_back(':');
        out += password;
      }
      out.push_back('@');
    }
    out += bracketed_host(*host);
    if (port) {
      out.push_back(':');
      out += std::to_string(*port);
    }
  } else if (!cannot_be_a_base && path.size() > 1 && path[0] == '/' && path[1] == '/') {
    // Without the "/." the path's empty first segment would read back as a host.
    out += "/.";
  }
  out += path;
  if (query) {
    out.push_back('?');
    out += *query;
  }
  if (!exclude_fragment && fragment) {
    out.push_back('#');
    out += *fragment;
  }
  return out;
}

}  // namespace smsotp::gateway::url

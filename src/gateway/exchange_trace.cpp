#include "gateway/exchange_trace.h"

#include <fmt/format.h>

#include "common/ascii.h"
#include "gateway/proxy/system_proxies.h"

namespace smsotp::gateway {

namespace {

constexpr const char* kPhaseNames[] = {"resolve", "connect",         "tunnel",
                                       "TLS",     "request written", "first response byte"};
static_assert(std::size(kPhaseNames) == HopTimes::kPhases);

// "12.3 ms", without the floating-point formatting that a trace would otherwise link in.
std::string milliseconds(std::chrono::steady_clock::duration d) {
  const auto tenths = std::chrono::duration_cast<std::chrono::microseconds>(d).count() / 100;
  return std::to_string(tenths / 10) + '.' + std::to_string(tenths % 10) + " ms";
}

// The value of header `name` in the head's lines (the last one wins), or nullopt.
std::optional<std::string_view> header_value(std::string_view head, std::string_view name) {
  std::optional<std::string_view> found;
  std::size_t start = head.find("\r\n");
  while (start != std::string_view::npos && start + 2 < head.size()) {
    start += 2;
    const std::size_t end = head.find("\r\n", start);
    const std::string_view line =
        head.substr(start, end == std::string_view::npos ? end : end - start);
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos &&
        ascii::equals_ignoring_case(line.substr(0, colon), name)) {
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.remove_suffix(1);
      found = value;
    }
    start = end;
  }
  return found;
}

std::string headers_named(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

}  // namespace

void trace_proxy_settings(trace::Trace& trace, const ClientState& client) {
  if (!trace.on()) return;
  if (client.proxy_sources) {
    for (const std::string& note : client.proxy_sources->notes) trace.note("Proxy: " + note);
  }
  if (client.no_proxy) {
    trace.note(std::string("Bypass list from ") + client.no_proxy_variable + ": " +
               std::to_string(client.no_proxy->addresses.size() + client.no_proxy->networks.size() +
                              client.no_proxy->domains.size()) +
               " entries");
  }
}

std::string route_summary(const proxy::Route& route) {
  if (!route) return "directly";
  return "through " +
         (route->host.kind == url::HostKind::kIpv6 ? '[' + route->host.text + ']'
                                                   : route->host.text) +
         ':' + std::to_string(route->port);
}

std::string route_text(const ClientState& client, const url::Url& target,
                       const proxy::Route& route) {
  std::string text = "Route to " + shown_url(target) + ": ";
  if (route) {
    text += "through the proxy " + proxy::describe_proxy(*route);
    if (client.proxy_sources) {
      if (const auto it = client.proxy_sources->origin.find(target.scheme);
          it != client.proxy_sources->origin.end()) {
        text += ", set by " + it->second;
      }
    }
    return text;
  }
  const std::string_view host = target.host ? std::string_view(target.host->text) : "";
  if (client.no_proxy) {
    if (const auto entry = client.no_proxy->bypassing_entry(host)) {
      return text + "direct, " + client.no_proxy_variable + ' ' + *entry + " matches " +
             std::string(host);
    }
  }
  if (target.host && client.proxies->registry_bypass.bypasses(*target.host)) {
    return text + "direct, the registry's ProxyOverride lists " + std::string(host);
  }
  return text + "direct, no proxy is set for " + target.scheme;
}

std::string shown_url(const url::Url& url) {
  if (url.password.empty()) return url.href();
  url::Url shown = url;
  shown.password = "***";
  return shown.href();
}

void trace_peer(trace::Trace& trace, const tls::PeerReport& report) {
  if (!report.version.empty() || !report.cipher.empty()) {
    std::string line = "TLS";
    if (!report.version.empty()) line += ": " + report.version;
    if (!report.cipher.empty()) line += ", cipher " + report.cipher;
    trace.note(line);
  }
  for (std::size_t i = 0; i < report.chain.size(); ++i) {
    const tls::CertificateFacts& c = report.chain[i];
    const std::string which = "Certificate " + std::to_string(i);
    if (!c.subject.empty()) trace.note(which + " subject: " + c.subject);
    if (!c.issuer.empty()) trace.note(which + " issuer: " + c.issuer);
    if (!c.alt_names.empty()) trace.note(which + " names: " + headers_named(c.alt_names));
    if (!c.not_before.empty() || !c.not_after.empty()) {
      trace.note(which + " valid from " + c.not_before + " to " + c.not_after);
    }
  }
  if (!report.leaf_sha256.empty()) trace.note("Server certificate SHA-256: " + report.leaf_sha256);
  if (!report.verification.empty()) trace.note("Certificate check: " + report.verification);
  if (!report.trust.empty()) trace.note("Trusted roots from " + report.trust);
  for (const std::string& note : report.notes) trace.note(note);
}

void trace_redirect(trace::Trace& trace, const HttpRequest& previous, std::uint16_t status,
                    std::string_view location, const HttpRequest& next) {
  trace.note([&] {
    return fmt::format("Redirect {}: location {}, next URL {}", status, location,
                       shown_url(next.url));
  });
  if (previous.method != next.method) {
    trace.note("Method changes from " + previous.method + " to " + next.method +
               " without the body (status " + std::to_string(status) + ")");
  }
  std::vector<std::string> content;
  std::vector<std::string> credentials;
  for (const Header& h : previous.headers.entries()) {
    if (next.headers.contains(h.name)) continue;
    (h.name.starts_with("content-") || h.name == "transfer-encoding" ? content : credentials)
        .push_back(h.name);
  }
  if (!content.empty()) {
    trace.note("Dropped " + headers_named(content) + ": the follow-up has no body");
  }
  if (!credentials.empty()) {
    trace.note("Dropped " + headers_named(credentials) +
               ": the next URL's origin (scheme, host or port) differs");
  }
  if (const auto referer = next.headers.get("referer")) {
    trace.note("Referer set to " + std::string(*referer));
  }
}

BodyFraming body_framing(std::string_view heads, std::uint16_t status) {
  BodyFraming framing;
  if (status < 200 || status == 204 || status == 304) {
    framing.none = true;
    return framing;
  }
  // The final head begins after the last empty line that ends an earlier head.
  std::string_view head = heads;
  if (head.ends_with("\r\n\r\n")) {
    const std::size_t earlier = head.substr(0, head.size() - 4).rfind("\r\n\r\n");
    if (earlier != std::string_view::npos) head.remove_prefix(earlier + 4);
  }
  if (const auto coding = header_value(head, "transfer-encoding")) {
    framing.chunked = ascii::lowered(*coding).ends_with("chunked");
  }
  if (const auto length = header_value(head, "content-length"); length && !framing.chunked) {
    std::size_t value = 0;
    bool digits = !length->empty();
    for (const char c : *length) {
      if (!ascii::is_digit(c) || value > (SIZE_MAX - 9) / 10) {
        digits = false;
        break;
      }
      value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    if (digits) framing.length = value;
  }
  return framing;
}

bool body_complete(const BodyFraming& framing, std::string_view body) {
  if (framing.none) return true;
  if (framing.length) return body.size() >= *framing.length;
  if (framing.chunked)
    return body.starts_with("0\r\n\r\n") || body.find("\r\n0\r\n\r\n") != std::string_view::npos;
  return false;
}

std::string body_summary(const BodyFraming& framing, std::size_t shown, bool complete,
                         bool capped) {
  std::string text = "Response body: " + std::to_string(shown) + " bytes shown";
  if (framing.length) {
    const std::size_t left = *framing.length > shown ? *framing.length - shown : 0;
    return text + ", " + (left == 0 ? std::string("none") : std::to_string(left)) +
           " left unread of " + std::to_string(*framing.length);
  }
  if (complete) return text + ", the whole body";
  return text + (capped ? ", the rest left unread (the trace shows at most 64 KiB)"
                        : ", any rest left unread (none came in time)");
}

HopTimes::HopTimes(bool on) : on_(on) {
  if (on_) start_ = last_ = Clock::now();
}

void HopTimes::mark(Phase phase) {
  if (!on_) return;
  const Clock::time_point now = Clock::now();
  phases_[phase] = phases_[phase].value_or(Clock::duration{}) + (now - last_);
  last_ = now;
}

std::string HopTimes::text() const {
  std::string text = "Times:";
  for (std::size_t i = 0; i < phases_.size(); ++i) {
    if (phases_[i])
      text += std::string(" ") + kPhaseNames[i] + ' ' + milliseconds(*phases_[i]) + ',';
  }
  return text + " total " + milliseconds(last_ - start_);
}

}  // namespace smsotp::gateway

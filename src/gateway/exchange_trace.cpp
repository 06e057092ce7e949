/*
 * Turns what happened on one hop of an exchange into lines of text for the trace. Some functions
 * write their notes straight to the trace, while the others return a string and leave its placing
 * to the caller. The target of a route and the next URL of a redirect go through shown_url, which
 * the ending of an exchange also uses for the URL it reports. HopTimes is the one part with state:
 * its clock starts at construction, so it is built where the hop begins, marked as each phase
 * ends, and read as text last.
 */
#include "gateway/exchange_trace.h"

#include <fmt/format.h>

#include "common/ascii.h"
#include "gateway/proxy/system_proxies.h"
#include "gateway/url/host_port.h"

namespace smsotp::gateway {

namespace {

// Indexed by HopTimes::Phase, so the order must follow that enumeration. The assertion below
// checks only the number of names: two swapped names would still build and would mislabel their
// times.
constexpr const char* kPhaseNames[] = {"resolve", "connect",         "tunnel",
                                       "TLS",     "request written", "first response byte"};
static_assert(std::size(kPhaseNames) == HopTimes::kPhases);

// "12.3 ms", in integers: floating-point formatting would link the maths library into every
// run, which costs each run its loading (bench/exchange_bench, against a build that links it).
std::string milliseconds(std::chrono::steady_clock::duration d) {
  // Whole tenths of a millisecond, cut off rather than rounded: 12345 microseconds / 100 gives
  // 123, printed as "12.3 ms", and anything under 100 microseconds reads as "0.0 ms".
  const auto tenths = std::chrono::duration_cast<std::chrono::microseconds>(d).count() / 100;
  return std::to_string(tenths / 10) + '.' + std::to_string(tenths % 10) + " ms";
}

// "\"localhost\", \".example.com\", \"10.0.0.0/8\"".
std::string quoted_entries(const std::vector<std::string>& entries) {
  std::string text;
  for (const std::string& entry : entries) {
    // This holds for an empty entry too: its two quote marks already make the text non-empty, so
    // the next entry still gets its separator.
    if (!text.empty()) text += ", ";
    text += '"' + entry + '"';
  }
  return text;
}

// Why the bypass list did not send `host` direct: the entries read, none matching, and the one
// that would have but for its case.
std::string no_match_text(const ClientState& client, std::string_view host) {
  // The text starts with a semicolon because route_text appends it to a finished reason. It
  // dereferences no_proxy, so the caller must have checked that a bypass list was read.
  std::string text = std::string("; ") + client.no_proxy_variable + " holds " +
                     quoted_entries(client.no_proxy->entries) + ", none of which matches " +
                     std::string(host);
  if (const auto entry = client.no_proxy->case_mismatch(host)) {
    text += " (\"" + *entry + "\" would but for its case: entries are compared as written, " +
            "and the host in lower case)";
  }
  return text;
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
  // Tested first, so that no text is put together for a trace that is off.
  if (!trace.on()) return;
  if (client.proxy_sources) {
    for (const std::string& note : client.proxy_sources->notes) trace.note("Proxy: " + note);
  }
  if (client.no_proxy) {
    const std::size_t count = client.no_proxy->entries.size();
    trace.note(std::string("Bypass list from ") + client.no_proxy_variable + ": " +
               std::to_string(count) + (count == 1 ? " entry, " : " entries, ") +
               quoted_entries(client.no_proxy->entries));
  }
}

std::string route_summary(const proxy::Route& route) {
  if (!route) return "directly";
  return "through " + url::host_port(route->host, route->port);
}

std::string route_text(const ClientState& client, const url::Url& target,
                       const proxy::Route& route) {
  std::string text = "Route to " + shown_url(target) + ": ";
  const std::string_view host = target.host ? std::string_view(target.host->text) : "";
  // Filled only when a list was read and does not match the host. It is worked out ahead of the
  // branches because a proxy, a registry bypass and a missing proxy can each be the reason it is
  // added to.
  const std::string bypass_list =
      client.no_proxy && !client.no_proxy->bypasses(host) ? no_match_text(client, host) : "";
  if (route) {
    text += "through the proxy " + proxy::describe_proxy(*route);
    if (client.proxy_sources) {
      // The origin is looked up by the target's scheme; a proxy with no recorded origin is shown
      // without the "set by" part.
      if (const auto it = client.proxy_sources->origin.find(target.scheme);
          it != client.proxy_sources->origin.end()) {
        text += ", set by " + it->second;
      }
    }
    return text + bypass_list;
  }
  // From here on the route is direct, and the order of the tests decides which reason is named:
  // the bypass list, then the registry, then the lack of a proxy for the scheme.
  if (client.no_proxy) {
    if (const auto entry = client.no_proxy->bypassing_entry(host)) {
      return text + "direct, " + client.no_proxy_variable + ' ' + *entry + " matches " +
             std::string(host) + " (of " + quoted_entries(client.no_proxy->entries) + ')';
    }
  }
  if (target.host && client.proxies->registry_bypass.bypasses(*target.host)) {
    return text + "direct, the registry's ProxyOverride lists " + std::string(host) + bypass_list;
  }
  return text + "direct, no proxy is set for " + target.scheme + bypass_list;
}

std::string shown_url(const url::Url& url) {
  if (url.password.empty()) return url.href();
  // The mask goes into a copy, so the caller's URL keeps its real password. The user name stays
  // visible.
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
    // One date is enough for the line to appear; a missing one leaves a gap in it.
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
  // A header counts as dropped when its name is gone from the next request; one whose value merely
  // changed is not listed. The name then decides the reason given: content-* and transfer-encoding
  // go with the body, and whatever else is missing is put down to the change of origin. The
  // comparison is case-sensitive, so it relies on lower-case names.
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

std::string body_summary(const BodyFraming& framing, std::size_t shown, bool complete, bool capped,
                         const std::optional<std::string>& waited) {
  // With 40 bytes of a stated 100 after a wait of "1 s", this gives "Response body not complete
  // after 1 s: 40 of 100 bytes shown". A body that completed or hit the size limit takes the
  // wording below even when a wait is passed.
  if (waited && !complete && !capped) {
    return "Response body not complete after " + *waited + ": " + std::to_string(shown) +
           (framing.length ? " of " + std::to_string(*framing.length) : std::string()) +
           " bytes shown";
  }
  std::string text = "Response body: " + std::to_string(shown) + " bytes shown";
  if (framing.length) {
    // The numbers are unsigned, so the comparison keeps a body longer than its stated length from
    // wrapping round to a huge rest. With 100 stated and 40 shown, 60 are left.
    const std::uint64_t left = *framing.length > shown ? *framing.length - shown : 0;
    return text + ", " + (left == 0 ? std::string("none") : std::to_string(left)) +
           " left unread of " + std::to_string(*framing.length);
  }
  if (complete) return text + ", the whole body";
  // The 64 KiB is written out here, not taken from ResponseBody::kBodyLimit, so a change to that
  // limit has to be repeated in this text.
  return text + (capped ? ", the rest left unread (the trace shows at most 64 KiB)"
                        : ", any rest left unread (none came in time)");
}

HopTimes::HopTimes(bool on) : on_(on) {
  if (on_) start_ = last_ = Clock::now();
}

// Charges the time since the previous mark to this phase. A phase marked twice adds up (2 ms and
// later 3 ms give 5 ms), and the time of a phase left unmarked falls to the next one marked, so
// the recorded durations sum to the total. kPhases is the count, not a phase, and must not be
// passed: it would index past the array.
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
  // The total ends at the last mark, not at the moment of this call. With no mark made, or with
  // timing off, the whole text is "Times: total 0.0 ms".
  return text + " total " + milliseconds(last_ - start_);
}

}  // namespace smsotp::gateway

#pragma once
// What the exchange tells its trace, as text: the route and its reason, the proxy settings, the
// server's TLS facts, a redirect hop, the response body's framing and the times of a hop. Only
// called while the trace is on; nothing here changes what is sent.

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "gateway/client_state.h"
#include "gateway/response_head.h"
#include "gateway/send_request.h"
#include "gateway/tls/peer_report.h"
#include "trace/trace.h"

namespace smsotp::gateway {

// The proxy settings as they were read.
void trace_proxy_settings(trace::Trace& trace, const ClientState& client);

// "Route to URL: through the proxy http://127.0.0.1:3128, set by HTTPS_PROXY", "...: direct,
// NO_PROXY entry "localhost" matches localhost (of "a", "localhost")", "...: direct, no proxy is
// set for https". When a bypass list was read and sent nothing direct, the line names its
// entries, says that none matched, and names one that would have but for its case.
std::string route_text(const ClientState& client, const url::Url& target,
                       const proxy::Route& route);

// "directly", or "through host:port".
std::string route_summary(const proxy::Route& route);

// The URL as a trace or a line shows it: its password, if it kept one, as "***".
std::string shown_url(const url::Url& url);

void trace_peer(trace::Trace& trace, const tls::PeerReport& report);

// The hop from `previous` to `next` after a redirect response with `location`: the next URL,
// the method change and the headers dropped, each with its reason.
void trace_redirect(trace::Trace& trace, const HttpRequest& previous, std::uint16_t status,
                    std::string_view location, const HttpRequest& next);

// "Response body: 44 bytes shown, none left unread of 44" and the like. `complete`: the
// framing's end, or the peer's close, came within what was shown; `capped`: the size limit cut it;
// `waited`: the wait it was given ran out ("1 s").
std::string body_summary(const BodyFraming& framing, std::size_t shown, bool complete, bool capped,
                         const std::optional<std::string>& waited);

// The durations of one connection's phases, each measured from the end of the one before.
class HopTimes {
 public:
  enum Phase { kResolve, kConnect, kTunnel, kTls, kWritten, kFirstByte, kPhases };

  // Off: records nothing and never reads the clock.
  explicit HopTimes(bool on);
  void mark(Phase phase);
  // "Times: resolve 0.1 ms, connect 0.1 ms, TLS 4.2 ms, ..., total 6.0 ms"
  std::string text() const;

 private:
  using Clock = std::chrono::steady_clock;
  bool on_;
  Clock::time_point start_;
  Clock::time_point last_;
  std::array<std::optional<Clock::duration>, kPhases> phases_{};
};

}  // namespace smsotp::gateway

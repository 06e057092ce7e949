#pragma once
// Sends the request and waits for the outcome: one attempt, redirects followed, and no time
// limit unless one is asked for.

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "gateway/http_client.h"
#include "gateway/send_outcome.h"
#include "gateway/send_request.h"

namespace smsotp::gateway {

// Where each connection's work ends: after the final response head, or, for a dry run, once the
// connection is ready for the request (route, tunnel, TLS handshake and certificate check done)
// and before a byte of it is written.
enum class LastStep { kReadResponseHead, kStopBeforeWriting };

struct ExchangeOptions {
  LastStep last_step = LastStep::kReadResponseHead;
  // From name resolution to the final response head, redirects included.
  std::optional<std::chrono::nanoseconds> limit;
  // Also read what follows the final head, after the outcome is settled (see ResponseBody).
  bool read_body = false;
};

// What the final response carried after its head, as far as the body's framing, the peer's
// close, kBodyLimit and a short wait (the time left under the limit, at most kBodyWait) allow.
struct ResponseBody {
  static constexpr std::size_t kBodyLimit = 64 * 1024;
  static constexpr std::chrono::milliseconds kBodyWait{1000};

  std::string content_type;
  std::string bytes;  // the body's data, chunked framing taken off
  bool complete = false;
};

struct Exchange {
  SendOutcome outcome;
  std::string url;                                // the last request's URL, its password as "***"
  std::vector<std::string> redirects;             // the URLs followed, in order, shown likewise
  std::optional<ResponseBody> body;               // when asked for and a final response came
  std::chrono::steady_clock::duration elapsed{};  // from the start to the outcome's hand-over
};

// Runs the exchange on the runtime's worker threads and blocks the caller until it ends. A URL
// whose scheme is not http or https fails at once, before any connection. When the limit runs out
// before the final response head, the outcome is a transport failure (see timed_out) and the
// caller has it at once; the exchange may then still be pending on the runtime (a name
// resolution that the system will not give up), so the runtime must not be waited for afterwards.
Exchange exchange_request(boost::asio::io_context& runtime, const HttpClient& client,
                          HttpRequest request, const ExchangeOptions& options);

// Whether the failure is the time limit's.
bool timed_out(const ClientError& error);

}  // namespace smsotp::gateway

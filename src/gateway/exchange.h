#pragma once
// Sends the request and waits for the outcome: one attempt, redirects followed, and no time
// limit unless one is asked for.

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <optional>
#include <string>

#include "gateway/http_client.h"
#include "gateway/send_outcome.h"
#include "gateway/send_request.h"

namespace smsotp::gateway {

// Runs the exchange on the runtime's worker threads and blocks the caller until it ends. A URL
// whose scheme is not http or https fails at once, before any connection. When `limit` runs out
// before the final response head, from name resolution on, the outcome is a transport failure
// (see timed_out) and the caller has it at once; the exchange may then still be pending on the
// runtime (a name resolution that the system will not give up), so the runtime must not be
// waited for afterwards.
SendOutcome exchange_request(boost::asio::io_context& runtime, const HttpClient& client,
                             HttpRequest request,
                             std::optional<std::chrono::nanoseconds> limit = std::nullopt);

// Whether the failure is the time limit's.
bool timed_out(const ClientError& error);

// A dry run reached the gateway: the URL it would have sent to, and the route ("directly", or
// "through host:port").
struct Reached {
  std::string url;
  std::string route;
};

using Reach = Result<Reached, ClientError>;

// The dry run of exchange_request: the same route, connection, tunnel and TLS handshake with its
// certificate check, then the connection is closed without a byte of the request written (an
// http URL stops once connected). It fails exactly as the exchange would have on the way.
// Within `limit` as exchange_request is.
Reach reach_gateway(boost::asio::io_context& runtime, const HttpClient& client, HttpRequest request,
                    std::optional<std::chrono::nanoseconds> limit = std::nullopt);

}  // namespace smsotp::gateway

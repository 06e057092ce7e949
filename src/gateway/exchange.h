#pragma once
// Sends the request and waits for the outcome: one attempt, redirects followed, no time limit.

#include <boost/asio/io_context.hpp>
#include <string>

#include "gateway/http_client.h"
#include "gateway/send_outcome.h"
#include "gateway/send_request.h"

namespace smsotp::gateway {

// Runs the exchange on the runtime's worker threads and blocks the caller until it ends. A URL
// whose scheme is not http or https fails at once, before any connection.
SendOutcome exchange_request(boost::asio::io_context& runtime, const HttpClient& client,
                             HttpRequest request);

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
Reach reach_gateway(boost::asio::io_context& runtime, const HttpClient& client,
                    HttpRequest request);

}  // namespace smsotp::gateway

#pragma once
// Sends the request and waits for the outcome: one attempt, redirects followed, no time limit.

#include <boost/asio/io_context.hpp>

#include "gateway/http_client.h"
#include "gateway/send_outcome.h"
#include "gateway/send_request.h"

namespace smsotp::gateway {

// Runs the exchange on the runtime's worker threads and blocks the caller until it ends. A URL
// whose scheme is not http or https fails at once, before any connection.
SendOutcome exchange_request(boost::asio::io_context& runtime, const HttpClient& client,
                             HttpRequest request);

}  // namespace smsotp::gateway

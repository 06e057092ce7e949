#pragma once
// One request to a running sandbox over loopback, over TLS when it serves https (trusting only
// its CA file).

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <string>

#include "running_sandbox.h"

namespace smsotp::testing {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

// Sets host and content-length itself. `tls_name` is the name the certificate is checked for.
HttpResponse exchange(const RunningSandbox& sandbox, HttpRequest request,
                      const std::string& tls_name = "127.0.0.1");

HttpResponse get(const RunningSandbox& sandbox, const std::string& target);

// Writes the bytes as they are on a plain connection and reads one response.
HttpResponse exchange_raw(const RunningSandbox& sandbox, const std::string& bytes);

}  // namespace smsotp::testing

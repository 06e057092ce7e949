#pragma once
// The one request that submits the SMS: its records, its header list, its JSON body.

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "gateway/header_list.h"
#include "gateway/url/url.h"
#include "gateway/url/url_fault.h"

namespace smsotp::gateway {

// JSON member names are the gateway's, so the fields carry them as they are spelled there.
struct Destination {
  std::string Recipient;
};

struct MessageDataRecord {
  std::string Message;
  std::vector<Destination> Destinations;
};

struct SendRequest {
  MessageDataRecord MessageData;
};

// The compact JSON bytes of the body.
std::string write_json_body(const SendRequest& request);

struct HttpRequest {
  std::string method;  // "POST", or "GET" after a 301/302/303
  url::Url url;
  HeaderList headers;
  std::string body;
};

// The request, or the fault of a request URL that did not parse: such a request is invalid and
// never sent, and its outcome is decided without the exchange.
using BuiltRequest = Result<HttpRequest, url::UrlFault>;

// Builds the request; no I/O. Fails (the message of an unrecoverable failure) when `auth` cannot
// form a header value; a URL that cannot be used is not a failure here.
Result<BuiltRequest, std::string> build_send_request(std::string_view request_url,
                                                     std::string_view auth, std::string message,
                                                     std::string recipient);

}  // namespace smsotp::gateway

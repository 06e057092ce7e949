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
  std::string method;                   // "POST", or "GET" after a 301/302/303
  Result<url::Url, url::UrlFault> url;  // a fault makes the request invalid
  HeaderList headers;
  std::string body;
};

// Builds the request; no I/O. Fails (the message of an unrecoverable failure) when `auth` cannot
// form a header value. A URL that cannot be used is not a failure here: it stays with the
// request, whose send then fails.
Result<HttpRequest, std::string> build_send_request(std::string_view request_url,
                                                    std::string_view auth, std::string message,
                                                    std::string recipient);

}  // namespace smsotp::gateway

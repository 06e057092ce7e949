#pragma once
// The HTTP client's failure record and the two texts that report it.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gateway/url/url.h"
#include "gateway/url/url_fault.h"

namespace smsotp::gateway {

enum class ErrorKind { kBuilder, kRequest, kRedirect };

// One link of a cause chain. Its one-line text is `text`, then ": " and the text of the link
// below it. Its dump is `dump_head`, then ", " and the dump of the link below it when there is
// one, then `dump_tail`: so `HttpError(Connect` + `)` around a source gives
// `HttpError(Connect, ...)`, and a leaf such as `TooManyRedirects` has an empty tail.
struct ErrorCause {
  std::string text;
  std::string dump_head;
  std::string dump_tail;
  std::shared_ptr<const ErrorCause> source;
};

using CausePtr = std::shared_ptr<const ErrorCause>;

CausePtr make_cause(std::string text, std::string dump_head, std::string dump_tail = {},
                    CausePtr source = nullptr);
CausePtr url_fault_cause(url::UrlFault fault);
CausePtr scheme_not_allowed_cause();  // "URL scheme is not allowed"
CausePtr too_many_redirects_cause();  // "too many redirects"
// An operating-system error: "Connection refused (os error 111)", dumped as a record of its
// code, kind and message.
CausePtr os_error_cause(int code);

struct ClientError {
  ErrorKind kind = ErrorKind::kRequest;
  std::optional<url::Url> url;
  CausePtr source;
};

// "error sending request for url (https://...): error trying to connect: ..."
std::string one_line_text(const ClientError& error);
// "ClientError { kind: Request, url: Url { ... }, source: ... }"
std::string detailed_text(const ClientError& error);

}  // namespace smsotp::gateway

#pragma once
// The HTTP client's failure record: which stage failed, the URL, and the typed cause below it.
// Every text and name that reports them is in failure_texts.cpp.

#include <boost/system/error_code.hpp>
#include <optional>
#include <variant>

#include "gateway/proxy/tunnel_reply.h"
#include "gateway/response_head.h"
#include "gateway/tls/handshake_failure.h"
#include "gateway/url/url.h"
#include "gateway/url/url_fault.h"

namespace smsotp::gateway {

enum class ErrorKind { kBuilder, kRequest, kRedirect, kLast = kRedirect };

// The client's own refusals to send a request, or to wait any longer for its answer.
enum class SendRefusal {
  kSchemeNotAllowed,  // a scheme other than http and https, or no host
  kTooManyRedirects,  // the redirect limit is reached
  kTimedOut,          // the time limit ran out before the final response head
  kLast = kTimedOut,
};

// The step of connecting that failed, before any TLS or tunnel.
enum class ConnectStep { kResolve, kConnect, kOpenSocket, kLast = kOpenSocket };

struct SocketFailure {
  ConnectStep step;
  boost::system::error_code error;
};

// No connection to the target could be set up: "error trying to connect", above the reason.
struct NoConnection {
  std::variant<SocketFailure, proxy::TunnelFailure, tls::HandshakeFailure> reason;
};

// Writing the request or reading the response head failed on the open connection.
struct TransferFailure {
  boost::system::error_code error;
};

using Cause = std::variant<url::UrlFault, SendRefusal, NoConnection, TransferFailure, HeadFault>;

struct ClientError {
  ErrorKind kind = ErrorKind::kRequest;
  std::optional<url::Url> url;
  std::optional<Cause> source;
};

}  // namespace smsotp::gateway

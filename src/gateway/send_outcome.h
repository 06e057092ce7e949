#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "common/result.h"
#include "gateway/client_error.h"

namespace smsotp::gateway {

// A final response head arrived. The outcome is settled by it; its body is no part of it.
struct Response {
  std::uint16_t status = 0;
};

// A dry run got as far as the request's connection (TLS handshake and certificate check
// included) and wrote nothing: the URL it would have sent to, and the route ("directly", or
// "through host:port").
struct Reached {
  std::string url;
  std::string route;
};

// How a send ended: a response, whatever its status, the connection a dry run reached, or the
// transport failure that kept either from coming.
using SendOutcome = Result<std::variant<Response, Reached>, ClientError>;

// The failure of a request whose URL did not parse: it is not sent, and fails as a builder error
// that names the fault and no URL.
inline ClientError url_fault_error(url::UrlFault fault) {
  return ClientError{ErrorKind::kBuilder, std::nullopt, fault};
}

inline bool is_success(std::uint16_t status) {
  return static_cast<std::uint16_t>(status - 200) < 100;
}

}  // namespace smsotp::gateway

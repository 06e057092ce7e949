#pragma once

#include <cstdint>

#include "common/result.h"
#include "gateway/client_error.h"

namespace smsotp::gateway {

// A final response head arrived; its headers and body are dropped unread.
struct Response {
  std::uint16_t status = 0;
};

// A response, whatever its status, or the transport failure that kept one from coming back.
using SendOutcome = Result<Response, ClientError>;

// The failure of a request whose URL did not parse: it is not sent, and fails as a builder error
// that names the fault and no URL.
inline ClientError url_fault_error(url::UrlFault fault) {
  return ClientError{ErrorKind::kBuilder, std::nullopt, fault};
}

inline SendOutcome url_fault_outcome(url::UrlFault fault) {
  return failure(url_fault_error(fault));
}

inline bool is_success(std::uint16_t status) {
  return static_cast<std::uint16_t>(status - 200) < 100;
}

}  // namespace smsotp::gateway

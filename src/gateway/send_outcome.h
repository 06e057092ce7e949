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

inline bool is_success(std::uint16_t status) {
  return static_cast<std::uint16_t>(status - 200) < 100;
}

}  // namespace smsotp::gateway

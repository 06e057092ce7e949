#pragma once
// The causes of a failed exchange, each with its one-line text and its dump.

#include <boost/system/error_code.hpp>
#include <string_view>

#include "gateway/client_error.h"
#include "gateway/response_head.h"

namespace smsotp::gateway {

// "error trying to connect", above `cause`.
CausePtr connect_failure(CausePtr cause);
// "dns error" / "tcp connect error" / "tcp open error", above the error.
CausePtr connector_cause(std::string_view what, const boost::system::error_code& error);
// The TLS layer could not be set up for a connection (its library or trust).
CausePtr tls_setup_cause(std::string_view text);
// A tunnel text of the proxy route.
CausePtr tunnel_cause(std::string_view text);
// Any error code: an OS error as "message (os error N)", others with their own message.
CausePtr error_code_cause(const boost::system::error_code& error);
// A failure on the open connection while writing the request or reading the head.
CausePtr connection_io_failure(const boost::system::error_code& error);
CausePtr head_fault_cause(HeadFault fault);

}  // namespace smsotp::gateway

#include "gateway/transport_error.h"

#include <fmt/format.h>

#include <boost/asio/error.hpp>

#include "common/quoted.h"

namespace smsotp::gateway {

CausePtr connect_failure(CausePtr cause) {
  return make_cause("error trying to connect", "HttpError(Connect", ")", std::move(cause));
}

CausePtr connector_cause(std::string_view what, const boost::system::error_code& error) {
  return make_cause(std::string(what),
                    fmt::format("ConnectError({}", quoted_escaping_controls(what)), ")",
                    error_code_cause(error));
}

CausePtr tls_setup_cause(std::string_view text) {
  return make_cause(std::string(text), fmt::format("TlsSetup({})", quoted_escaping_controls(text)));
}

CausePtr tunnel_cause(std::string_view text) {
  return make_cause(std::string(text), fmt::format("Tunnel({})", quoted_escaping_controls(text)));
}

CausePtr error_code_cause(const boost::system::error_code& error) {
  if (error.category() == boost::system::system_category()) return os_error_cause(error.value());
  if (error == boost::asio::error::eof) {
    return make_cause("unexpected end of file", "UnexpectedEof");
  }
  return make_cause(error.message(),
                    fmt::format("Error {{ category: {}, code: {}, message: {} }}",
                                quoted_escaping_controls(error.category().name()), error.value(),
                                quoted_escaping_controls(error.message())));
}

CausePtr connection_io_failure(const boost::system::error_code& error) {
  return make_cause("connection error", "HttpError(Io", ")", error_code_cause(error));
}

CausePtr head_fault_cause(HeadFault fault) {
  return make_cause(std::string(head_fault_text(fault)),
                    fmt::format("HttpError({})", head_fault_name(fault)));
}

}  // namespace smsotp::gateway

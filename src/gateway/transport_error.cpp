#include "gateway/transport_error.h"

#include <fmt/format.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>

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

CausePtr tls_cause(const boost::system::error_code& error, const ssl_st* tls) {
  if (error.category() != boost::asio::error::get_ssl_category()) {
    return error_code_cause(error);
  }
  const auto code = static_cast<unsigned long>(error.value());
  const char* reason = ERR_reason_error_string(code);
  const char* library = ERR_lib_error_string(code);
  std::string text = reason ? reason : fmt::format("TLS error {}", code);
  std::string dump =
      fmt::format("Ssl(Error {{ library: {}, reason: {} }}",
                  quoted_escaping_controls(library ? library : ""), quoted_escaping_controls(text));
  const long verify = tls ? SSL_get_verify_result(tls) : X509_V_OK;
  if (ERR_GET_REASON(code) == SSL_R_CERTIFICATE_VERIFY_FAILED && verify != X509_V_OK) {
    const char* why = X509_verify_cert_error_string(verify);
    text += ": ";
    text += why;
    dump += fmt::format(", X509VerifyResult {{ code: {}, error: {} }}", verify,
                        quoted_escaping_controls(why));
  }
  return make_cause(std::move(text), std::move(dump) + ")");
}

CausePtr tunnel_cause(std::string_view text) {
  return make_cause(std::string(text), fmt::format("Tunnel({})", quoted_escaping_controls(text)));
}

CausePtr error_code_cause(const boost::system::error_code& error) {
  if (error.category() == boost::system::system_category()) return os_error_cause(error.value());
  if (error == boost::asio::error::eof || error == boost::asio::ssl::error::stream_truncated) {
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

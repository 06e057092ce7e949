#include "gateway/tls/openssl/handshake_failure.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>

namespace smsotp::gateway::tls {

HandshakeFailure handshake_failure(const SSL* connection, const boost::system::error_code& error) {
  if (error == boost::asio::ssl::error::stream_truncated) {
    return boost::system::error_code(boost::asio::error::eof);
  }
  if (error.category() != boost::asio::error::get_ssl_category()) return error;
  const auto code = static_cast<unsigned long>(error.value());
  const char* reason = ERR_reason_error_string(code);
  const char* library = ERR_lib_error_string(code);
  LibraryFailure failure{code, library ? library : "", std::nullopt, std::nullopt};
  if (reason) failure.reason = reason;
  const long verify = SSL_get_verify_result(connection);
  if (ERR_GET_REASON(code) == SSL_R_CERTIFICATE_VERIFY_FAILED && verify != X509_V_OK) {
    failure.certificate = {verify, X509_verify_cert_error_string(verify)};
  }
  return failure;
}

}  // namespace smsotp::gateway::tls

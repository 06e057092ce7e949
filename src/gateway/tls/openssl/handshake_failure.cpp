#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "gateway/tls/openssl/stream_impl.h"
#include "gateway/tls/stream.h"

namespace smsotp::gateway::tls {

// The TLS library's reason; the verify result goes with it when the certificate check failed
// ("certificate verify failed" with "certificate has expired").
HandshakeFailure Stream::handshake_failure(const boost::system::error_code& error) const {
  if (error == boost::asio::ssl::error::stream_truncated) {
    return boost::system::error_code(boost::asio::error::eof);
  }
  if (error.category() != boost::asio::error::get_ssl_category()) return error;
  const auto code = static_cast<unsigned long>(error.value());
  const char* reason = ERR_reason_error_string(code);
  const char* library = ERR_lib_error_string(code);
  LibraryFailure failure{code, library ? library : "", std::nullopt, std::nullopt};
  if (reason) failure.reason = reason;
  const long verify = SSL_get_verify_result(impl_->handle());
  if (ERR_GET_REASON(code) == SSL_R_CERTIFICATE_VERIFY_FAILED && verify != X509_V_OK) {
    failure.certificate = {verify, X509_verify_cert_error_string(verify)};
  }
  return failure;
}

}  // namespace smsotp::gateway::tls

#include <fmt/format.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "common/quoted.h"
#include "gateway/tls/openssl/stream_impl.h"
#include "gateway/tls/stream.h"
#include "gateway/transport_error.h"

namespace smsotp::gateway::tls {

// The TLS library's reason; the verify result is added when the certificate check failed
// ("certificate verify failed: certificate has expired").
CausePtr Stream::handshake_failure(const boost::system::error_code& error) const {
  if (error == boost::asio::ssl::error::stream_truncated) {
    return error_code_cause(boost::asio::error::eof);
  }
  if (error.category() != boost::asio::error::get_ssl_category()) return error_code_cause(error);
  const auto code = static_cast<unsigned long>(error.value());
  const char* reason = ERR_reason_error_string(code);
  const char* library = ERR_lib_error_string(code);
  std::string text = reason ? reason : fmt::format("TLS error {}", code);
  std::string dump =
      fmt::format("Ssl(Error {{ library: {}, reason: {} }}",
                  quoted_escaping_controls(library ? library : ""), quoted_escaping_controls(text));
  const long verify = SSL_get_verify_result(impl_->handle());
  if (ERR_GET_REASON(code) == SSL_R_CERTIFICATE_VERIFY_FAILED && verify != X509_V_OK) {
    const char* why = X509_verify_cert_error_string(verify);
    text += ": ";
    text += why;
    dump += fmt::format(", X509VerifyResult {{ code: {}, error: {} }}", verify,
                        quoted_escaping_controls(why));
  }
  return make_cause(std::move(text), std::move(dump) + ")");
}

}  // namespace smsotp::gateway::tls

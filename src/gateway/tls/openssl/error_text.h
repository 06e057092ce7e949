#pragma once
// The reason OpenSSL gives for its oldest queued error, for set-up failures that have no code of
// their own to report.

#include <openssl/err.h>

#include <string>

namespace smsotp::gateway::tls {

inline std::string openssl_error_text() {
  const unsigned long code = ERR_get_error();
  const char* reason = code ? ERR_reason_error_string(code) : nullptr;
  return reason ? reason : "unknown error";
}

}  // namespace smsotp::gateway::tls

#pragma once
// Why a handshake failed, in the backend's own plain terms. The gateway keeps it as the cause
// below "error trying to connect" and words it there, so that a backend never builds the
// gateway's texts.

#include <boost/system/error_code.hpp>
#include <optional>
#include <string>
#include <variant>

namespace smsotp::gateway::tls {

// A failure that only the TLS library can describe.
struct LibraryFailure {
  unsigned long code = 0;             // the library's own error code
  std::string library;                // the part of the library that failed, as it names it
  std::optional<std::string> reason;  // its text for `code`, when it has one
  // The verifier's verdict, when the server's certificate was refused.
  struct CertificateVerdict {
    long code = 0;
    std::string text;
  };
  std::optional<CertificateVerdict> certificate;
};

// An error code of the system (an SChannel or certificate status is one) or of the connection
// below, or the library's own failure.
using HandshakeFailure = std::variant<boost::system::error_code, LibraryFailure>;

}  // namespace smsotp::gateway::tls

#pragma once
// Serving https: a CA and a server certificate made at start, TLS on every connection, and the
// CA file that clients are told to trust. Linux serves it with OpenSSL. Windows does not: a
// client there trusts only the system's certificate store, and a tool for trying smsotp should
// not ask anyone to add a certificate of its own to that.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/result.h"
#include "tools/sandbox/tls_layer.h"

namespace smsotp::sandbox {

struct Https {
  // Holds the CA file too: the file goes when the last connection and the server have let go.
  std::shared_ptr<const TlsLayer> tls;
  std::filesystem::path ca_file;
};

// Why --https cannot be served on this system, for the operator; nullopt where it can.
std::optional<std::string> https_unavailable();

// Makes the certificates and writes the CA file into `cert_dir`, or into a fresh temporary
// folder that goes with it. Fails with a text for the operator.
Result<Https, std::string> start_https(const std::optional<std::filesystem::path>& cert_dir);

}  // namespace smsotp::sandbox

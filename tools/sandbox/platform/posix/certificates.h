#pragma once
// A throwaway CA and a server certificate it signs, made fresh at every start so that no key is
// ever stored. The CA's key is dropped once the server certificate is signed.

#include <string>

#include "common/result.h"

namespace smsotp::sandbox {

struct Certificates {
  std::string ca_pem;           // what a client must trust
  std::string server_cert_pem;  // for 127.0.0.1, ::1 and localhost
  std::string server_key_pem;
};

// Fails with OpenSSL's description of the first error.
Result<Certificates, std::string> generate_certificates();

}  // namespace smsotp::sandbox

#pragma once
// Certificates made at test time with OpenSSL: a CA and server certificates it issues, good
// ones and hostile ones. No private key is ever written into the repository.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace smsotp::testing {

struct KeyPair {
  std::string key_pem;   // PKCS#8 private key
  std::string cert_pem;  // the certificate
};

struct CertificateSpec {
  std::string common_name = "smsotp test server";
  std::vector<std::string> dns_names = {"localhost"};
  std::vector<std::string> ip_addresses = {"127.0.0.1", "::1"};
  // Validity relative to now; an expired certificate has both in the past.
  std::chrono::hours not_before{-1};
  std::chrono::hours not_after{24};
  // 0: an EC key on P-256; else an RSA key of this many bits.
  int rsa_bits = 0;
};

class TestCa {
 public:
  explicit TestCa(const std::string& name = "smsotp test CA");
  const KeyPair& root() const { return root_; }
  // A server certificate signed by this CA.
  KeyPair issue(const CertificateSpec& wanted = {}) const;
  // Writes the root as "<dir>/<hash>.0", the layout OpenSSL looks certificates up in.
  void link_by_hash(const std::filesystem::path& dir) const;

 private:
  KeyPair root_;
};

// A CA and a server identity it issued for localhost, 127.0.0.1 and ::1, made once per test
// program: key generation is the slow part of the TLS tests.
const TestCa& shared_ca();
const KeyPair& shared_server_identity();

}  // namespace smsotp::testing

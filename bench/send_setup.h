#pragma once
// What the send benchmarks share: trust as large as a real system's, a folder where smsotp
// sends to a gateway URL, and curl sending the same POST.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/test_certificates.h"

namespace smsotp::bench {

// The full system bundle with the test CA appended, and the system's hashed folder with the
// test CA linked in by hash, both in `dir`.
struct BenchTrust {
  std::filesystem::path bundle;
  std::filesystem::path hashed;

  // PATH, and SSL_CERT_FILE and SSL_CERT_DIR pointing at the two.
  std::map<std::string, std::string> env() const;
};

BenchTrust system_trust_with(const testing::TempDir& dir, const testing::TestCa& ca);

// Writes smsotp.ini for `base_url` + "/sms/send" into `dir` and installs smsotp there.
std::filesystem::path smsotp_sending_to(const testing::TempDir& dir, const std::string& base_url);

// curl posting what smsotp posts ("Hello" to "+15550100") to `base_url` + "/sms/send" over
// HTTP/1.1, under `trust`, with `options` (such as TLS version limits) added.
std::vector<std::string> curl_send(const BenchTrust& trust, const std::string& base_url,
                                   const std::vector<std::string>& options = {});

}  // namespace smsotp::bench

#pragma once
// A run of the built smsotp against a gateway on loopback: its folder, its INI file and the
// trust it verifies servers with.

#include <filesystem>
#include <map>
#include <string>

#include "support/process.h"
#include "support/test_certificates.h"

namespace smsotp::testing {

struct GatewaySettings {
  std::string host_url;
  std::string api_url = "/sms/send";
  std::string auth = "dXNlcjpwYXNz";
  std::string prompt_close = "False";
};

class GatewayRun {
 public:
  explicit GatewayRun(const GatewaySettings& settings);

  // Trust exactly `ca`, given as a PEM bundle in SSL_CERT_FILE (SSL_CERT_DIR an empty folder).
  void trust(const TestCa& ca);

  // Sends "Hello" to "+15550100" in free-text mode unless told otherwise; a run still going after
  // `timeout` is killed.
  RunResult run(std::vector<std::string> args = {"+15550100", "Hello"},
                std::optional<std::string> stdin_data = std::nullopt,
                std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

  const TempDir& dir() const { return dir_; }
  std::map<std::string, std::string>& env() { return env_; }

 private:
  TempDir dir_;
  std::filesystem::path program_;
  std::map<std::string, std::string> env_;
};

}  // namespace smsotp::testing

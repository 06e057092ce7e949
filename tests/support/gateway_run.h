#pragma once
// A run of a built smsotp against a gateway on loopback: its folder, its INI file, its
// environment and the trust it verifies servers with. A launcher says which build runs and how:
// the Linux program itself, or the Windows build's under Wine (support/wine_prefix.h).

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/smsotp_ini.h"
#include "support/test_certificates.h"

namespace smsotp::testing {

// Which program a run starts, and what starts it.
struct Launcher {
  std::filesystem::path program;  // the built program, copied into the run's folder as `name`
  std::string name;
  std::vector<std::string> command;        // what runs the program; empty: it runs itself
  std::map<std::string, std::string> env;  // what `command` needs, and nothing of the test's own
  // Whether the program takes its trust from OpenSSL's SSL_CERT_FILE and SSL_CERT_DIR, which a
  // run then points into its own folder (Windows' certificate store is the prefix's).
  bool openssl_trust = true;
};

// The Linux build's smsotp, named "smsotp".
Launcher linux_launcher();

class GatewayRun {
 public:
  // Copies the launcher's program into a fresh folder and writes "<stem>.ini" there.
  explicit GatewayRun(const GatewaySettings& settings, const Launcher& launcher = linux_launcher());
  // The same without an INI file.
  explicit GatewayRun(const Launcher& launcher);

  // Trust exactly `ca`, given as a PEM bundle in SSL_CERT_FILE (SSL_CERT_DIR an empty folder).
  void trust(const TestCa& ca);

  // Sends "Hello" to "+15550100" in free-text mode unless told otherwise; a run still going after
  // `timeout` is killed.
  RunResult run(std::vector<std::string> args = {"+15550100", "Hello"},
                std::optional<std::string> stdin_data = std::nullopt,
                std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

  const TempDir& dir() const { return dir_; }
  // The child's environment: the launcher's, the trust files and two worker threads.
  std::map<std::string, std::string>& env() { return env_; }

 private:
  TempDir dir_;
  Launcher launcher_;
  std::filesystem::path program_;
  std::map<std::string, std::string> env_;
};

}  // namespace smsotp::testing

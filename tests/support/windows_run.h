#pragma once
// A run of the Windows build's smsotp.exe under Wine, in the Windows build's own prefix, against
// servers on loopback: its folder, its INI file, its environment and the prefix's settings.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/gateway_run.h"
#include "support/process.h"
#include "support/test_certificates.h"

namespace smsotp::testing {

// Empty when the Windows program and Wine are there; otherwise why the tests cannot run.
std::string windows_run_unavailable();

class WindowsRun {
 public:
  // Copies smsotp.exe into a fresh folder as `name` and writes "<stem>.ini" from `settings`
  // unless `settings` is nullopt.
  explicit WindowsRun(const std::optional<GatewaySettings>& settings,
                      const std::string& name = "smsotp.exe");

  RunResult run(std::vector<std::string> args = {"+15550100", "Hello"},
                std::optional<std::string> stdin_data = std::nullopt) const;

  const TempDir& dir() const { return dir_; }
  // Added to the child's environment, which otherwise holds only what Wine needs.
  std::map<std::string, std::string>& env() { return env_; }

 private:
  TempDir dir_;
  std::filesystem::path program_;
  std::map<std::string, std::string> env_;
};

// Runs a command with Wine's own environment for the prefix, e.g. {"reg", "add", ...}; its
// exit status.
int run_in_prefix(const std::vector<std::string>& command);

// The current user's Internet Settings proxy values for as long as it lives; removed after.
class RegistryProxy {
 public:
  RegistryProxy(int proxy_enable, const std::string& proxy_server);
  ~RegistryProxy();
  RegistryProxy(const RegistryProxy&) = delete;
  RegistryProxy& operator=(const RegistryProxy&) = delete;
};

// `ca` among the current user's trusted roots of the prefix for as long as it lives.
class TrustedRoot {
 public:
  explicit TrustedRoot(const TestCa& ca);
  ~TrustedRoot();
  TrustedRoot(const TrustedRoot&) = delete;
  TrustedRoot& operator=(const TrustedRoot&) = delete;

 private:
  TempDir dir_;
  std::filesystem::path pem_;
};

}  // namespace smsotp::testing

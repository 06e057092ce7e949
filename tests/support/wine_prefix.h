#pragma once
// The Windows build's smsotp.exe under Wine, in the Windows build's own prefix, and the prefix's
// settings that tests change for a while: the registry's proxy and the trusted roots.

#include <string>
#include <vector>

#include "support/gateway_run.h"
#include "support/process.h"
#include "support/test_certificates.h"

namespace smsotp::testing {

// Empty when the Windows program and Wine are there; otherwise why the tests cannot run.
std::string windows_run_unavailable();

// smsotp.exe under Wine, copied into each run's folder as `name`.
Launcher wine_launcher(const std::string& name = "smsotp.exe");

// The Windows build's smsotp-sandbox.exe under Wine, run where it was built.
Launcher wine_sandbox_launcher();

// Runs a command with Wine's own environment for the prefix, e.g. {"reg", "add", ...}; its
// exit status.
int run_in_prefix(const std::vector<std::string>& command);

// The current user's Internet Settings proxy values for as long as it lives; removed after.
class RegistryProxy {
 public:
  RegistryProxy(int proxy_enable, const std::string& proxy_server);
  ~RegistryProxy();
  // The bypass list ("ProxyOverride") that goes with the proxy.
  void set_override(const std::string& list);
  RegistryProxy(const RegistryProxy&) = delete;
  RegistryProxy& operator=(const RegistryProxy&) = delete;
};

// `ca` among the current user's trusted roots of the prefix for as long as it lives.
class TrustedRoot {
 public:
  explicit TrustedRoot(const TestCa& ca);
  // A root given as PEM text, such as the CA file of a sandbox started with --https.
  explicit TrustedRoot(const std::string& root_pem);
  ~TrustedRoot();
  TrustedRoot(const TrustedRoot&) = delete;
  TrustedRoot& operator=(const TrustedRoot&) = delete;

 private:
  TempDir dir_;
  std::filesystem::path pem_;
};

}  // namespace smsotp::testing

/*
 * Prepares and starts Windows programs under Wine, all in one prefix and with a small environment
 * built here. A WindowsRun copies the program into its own temporary folder, puts the INI file
 * beside it, and starts that copy on each run(). The proxy and root objects instead change the
 * prefix itself through run_in_prefix and undo it when destroyed, so they must be alive while the
 * program under test runs.
 */
#include "support/windows_run.h"

#include <cstdlib>

namespace smsotp::testing {

namespace {

const std::filesystem::path windows_build = SMSOTP_WINDOWS_BUILD_DIR;
const std::filesystem::path wine = "/usr/bin/wine";

// What Wine needs and nothing of the test's own environment: the prefix, a home, silence, and
// a UTF-8 locale, in which Wine reads the arguments it is given.
std::map<std::string, std::string> wine_environment() {
  const char* home = std::getenv("HOME");
  return {{"WINEPREFIX", (windows_build / "wineprefix").string()},
          {"HOME", home ? home : "/root"},
          {"WINEDEBUG", "-all"},
          {"LANG", "C.UTF-8"}};
}

RunResult run_wine(const std::filesystem::path& program, std::vector<std::string> args) {
  // These helper commands have no folder of their own, so they start in the system's temporary
  // one.
  return run_program(program, {.args = std::move(args),
                               .launcher = {wine.string()},
                               .env = wine_environment(),
                               .stdin_data = "",
                               .cwd = std::filesystem::temp_directory_path()});
}

constexpr const char* kInternetSettings =
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

}  // namespace

std::string windows_run_unavailable() {
  // The search stops at the first path that is missing, so supplying one may bring up the next.
  for (const auto& needed :
       {windows_build / "src/main/smsotp.exe", windows_build / "tests/wine/add_root.exe",
        windows_build / "wineprefix.stamp", wine}) {
    if (!std::filesystem::exists(needed)) return needed.string() + " is missing";
  }
  return {};
}

WindowsRun::WindowsRun(const std::optional<GatewaySettings>& settings, const std::string& name)
    : program_(dir_.path() / name), env_(wine_environment()) {
  std::filesystem::copy_file(windows_build / "src/main/smsotp.exe", program_);
  if (settings) {
    // The INI file takes the program's stem: "smsotp.exe" reads as "smsotp.ini", and a renamed
    // copy gets a matching name.
    dir_.write(program_.stem().string() + ".ini",
               "[Config]\r\nCompanyName=Acme\r\nAuth=" + settings->auth +
                   "\r\nHostURL=" + settings->host_url + "\r\nApiURL=" + settings->api_url +
                   "\r\nPromptClose=" + settings->prompt_close + "\r\n");
  }
  // A default that a test can still replace through env() before it calls run().
  env_.emplace("SMSOTP_WORKER_THREADS", "2");
}

RunResult WindowsRun::run(std::vector<std::string> args,
                          std::optional<std::string> stdin_data) const {
  return run_program(program_, {.args = std::move(args),
                                .launcher = {wine.string()},
                                .env = env_,
                                .stdin_data = std::move(stdin_data),
                                .cwd = dir_.path()});
}

int run_in_prefix(const std::vector<std::string>& command) {
  // The first element is the program and the rest are its arguments, so the command must not be
  // empty.
  const std::vector<std::string> args(command.begin() + 1, command.end());
  return run_wine(command.front(), args).status;
}

RegistryProxy::RegistryProxy(int proxy_enable, const std::string& proxy_server) {
  // /f overwrites an existing value without asking for confirmation.
  run_in_prefix({"reg", "add", kInternetSettings, "/v", "ProxyEnable", "/t", "REG_DWORD", "/d",
                 std::to_string(proxy_enable), "/f"});
  run_in_prefix({"reg", "add", kInternetSettings, "/v", "ProxyServer", "/t", "REG_SZ", "/d",
                 proxy_server, "/f"});
}

RegistryProxy::~RegistryProxy() {
  // The values are deleted, not put back to what they were, so two of these objects should not
  // overlap in time.
  run_in_prefix({"reg", "delete", kInternetSettings, "/v", "ProxyEnable", "/f"});
  run_in_prefix({"reg", "delete", kInternetSettings, "/v", "ProxyServer", "/f"});
}

// The PEM file stays in the object's folder because the destructor passes the same path again to
// remove the root.
TrustedRoot::TrustedRoot(const TestCa& ca) : pem_(dir_.write("root.pem", ca.root().cert_pem)) {
  run_in_prefix({(windows_build / "tests/wine/add_root.exe").string(), "add", pem_.string()});
}

TrustedRoot::~TrustedRoot() {
  run_in_prefix({(windows_build / "tests/wine/add_root.exe").string(), "remove", pem_.string()});
}

}  // namespace smsotp::testing

/*
 * Describes how to start the Windows build's programs under Wine, and changes settings of the
 * prefix they share. The launcher functions just fill in a Launcher, and nothing starts until a
 * caller uses it. The proxy and root objects act at once: their constructors run a command in the
 * prefix and their destructors run the one that undoes it, so they must exist before the program
 * that should see the change is started.
 */
#include "support/wine_prefix.h"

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

constexpr const char* kInternetSettings =
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

}  // namespace

std::string windows_run_unavailable() {
  // Paths are tried in this order and the first missing one is reported.
  for (const auto& needed :
       {windows_build / "src/main/smsotp.exe", windows_build / "tests/wine/add_root.exe",
        windows_build / "wineprefix.stamp", wine}) {
    if (!std::filesystem::exists(needed)) return needed.string() + " is missing";
  }
  return {};
}

namespace {

// A program of the Windows build, started by Wine in the test prefix.
Launcher under_wine(const std::filesystem::path& program, const std::string& name) {
  // The program's path is relative to the Windows build folder, as in "src/main/smsotp.exe".
  return {.program = windows_build / program,
          .name = name,
          .command = {wine.string()},
          .env = wine_environment(),
          .openssl_trust = false};
}

}  // namespace

Launcher wine_launcher(const std::string& name) {
  return under_wine("src/main/smsotp.exe", name);
}

Launcher wine_sandbox_launcher() {
  return under_wine("tools/sandbox/smsotp-sandbox.exe", "smsotp-sandbox.exe");
}

int run_in_prefix(const std::vector<std::string>& command) {
  // The first element is the program and the others its arguments, so an empty command is not
  // allowed.
  return run_program(command.front(), {.args = {command.begin() + 1, command.end()},
                                       .prefix_command = {wine.string()},
                                       .env = wine_environment(),
                                       .stdin_data = "",
                                       .cwd = std::filesystem::temp_directory_path()})
      .status;
}

RegistryProxy::RegistryProxy(int proxy_enable, const std::string& proxy_server) {
  // /f replaces an existing value without a prompt.
  run_in_prefix({"reg", "add", kInternetSettings, "/v", "ProxyEnable", "/t", "REG_DWORD", "/d",
                 std::to_string(proxy_enable), "/f"});
  run_in_prefix({"reg", "add", kInternetSettings, "/v", "ProxyServer", "/t", "REG_SZ", "/d",
                 proxy_server, "/f"});
}

RegistryProxy::~RegistryProxy() {
  // ProxyOverride is deleted even if set_override was not called; the status of that delete is
  // ignored. Earlier values are not restored, so lifetimes should not overlap.
  for (const char* name : {"ProxyEnable", "ProxyServer", "ProxyOverride"}) {
    run_in_prefix({"reg", "delete", kInternetSettings, "/v", name, "/f"});
  }
}

void RegistryProxy::set_override(const std::string& list) {
  // Each call replaces the whole list, so pass all the entries together.
  run_in_prefix(
      {"reg", "add", kInternetSettings, "/v", "ProxyOverride", "/t", "REG_SZ", "/d", list, "/f"});
}

TrustedRoot::TrustedRoot(const TestCa& ca) : TrustedRoot(ca.root().cert_pem) {}

// The root is written to a file because add_root.exe takes a path. The file is kept for the
// destructor, which names it again.
TrustedRoot::TrustedRoot(const std::string& root_pem) : pem_(dir_.write("root.pem", root_pem)) {
  run_in_prefix({(windows_build / "tests/wine/add_root.exe").string(), "add", pem_.string()});
}

TrustedRoot::~TrustedRoot() {
  // This body runs before the members are destroyed, so the folder and its PEM file still exist
  // here.
  run_in_prefix({(windows_build / "tests/wine/add_root.exe").string(), "remove", pem_.string()});
}

}  // namespace smsotp::testing

/*
 * Prepares what the benchmarks run: a trust configuration, an installed smsotp with its INI file,
 * and a matching curl command. The BenchTrust from system_trust_with supplies paths both to the
 * child environment and to curl_send, so both programs are pointed at the same bundle and hashed
 * folder.
 */
#include "send_setup.h"

#include <fstream>
#include <sstream>

#include "support/smsotp_ini.h"

namespace smsotp::bench {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened yields an empty string, not an error.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::map<std::string, std::string> BenchTrust::env() const {
  return {{"PATH", "/usr/bin:/bin"},
          {"SSL_CERT_FILE", bundle.string()},
          {"SSL_CERT_DIR", hashed.string()}};
}

BenchTrust system_trust_with(const testing::TempDir& dir, const testing::TestCa& ca) {
  const fs::path system_bundle = "/etc/ssl/certs/ca-certificates.crt";
  BenchTrust trust{dir.write("bundle.pem", read_file(system_bundle) + ca.root().cert_pem),
                   dir.path() / "certs"};
  fs::create_directory(trust.hashed);
  for (const auto& entry : fs::directory_iterator("/etc/ssl/certs")) {
    const std::string name = entry.path().filename().string();
    // Keeps names shaped like OpenSSL's hash links, eight characters, a dot and one more, such as
    // 1a2b3c4d.0. Other entries, including the bundle itself, are left out.
    if (name.size() == 10 && name[8] == '.') fs::create_symlink(entry.path(), trust.hashed / name);
  }
  ca.link_by_hash(trust.hashed);
  return trust;
}

fs::path smsotp_sending_to(const testing::TempDir& dir, const std::string& base_url) {
  dir.write("smsotp.ini", testing::smsotp_ini({.host_url = base_url}));
  return testing::install_smsotp(dir.path());
}

std::vector<std::string> curl_send(const BenchTrust& trust, const std::string& base_url,
                                   const std::vector<std::string>& options) {
  std::vector<std::string> command = {"/usr/bin/curl", "-s", "-o", "/dev/null", "--http1.1"};
  // The caller's options go ahead of the shared arguments, which end with the URL.
  command.insert(command.end(), options.begin(), options.end());
  // The body carries the same text and recipient that the benchmarks pass to smsotp as arguments;
  // change them together. --data-binary makes curl POST it unaltered.
  const std::vector<std::string> common = {
      "--cacert",
      trust.bundle.string(),
      "--capath",
      trust.hashed.string(),
      "-H",
      "content-type: application/json; encoding='utf-8'",
      "-H",
      "accept: application/json; encoding='utf-8'",
      "-H",
      "authorization: Basic dXNlcjpwYXNz",
      "--data-binary",
      R"({"MessageData":{"Message":"Hello","Destinations":[{"Recipient":"+15550100"}]}})",
      base_url + "/sms/send",
  };
  command.insert(command.end(), common.begin(), common.end());
  return command;
}

}  // namespace smsotp::bench

// Whole runs of the built smsotp, side by side with other programs doing the same thing:
// - one HTTPS POST to a loopback TLS server, against curl sending the same POST under the same
//   trust configuration and against floor_client, the least a C program with OpenSSL does to
//   send those bytes;
// - the same POST over plain HTTP, against floor_client (which links OpenSSL and leaves it
//   unused) and floor_client_plain (built without it);
// - the stop for a missing INI file, against a trivial C program.
// Process-level figures: median wall time, CPU time (user + system, from wait4) and peak
// resident memory, and the medians of the ratios of runs made back to back.
//
// - the same HTTPS POST with SMSOTP_TRACE set to a file, against the same without it, and
//   against a previous build of smsotp when its path is given.
//
// Usage: exchange_bench [runs] [previous-smsotp]   (default 100 of each)

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "process_sample.h"
#include "send_setup.h"
#include "support/process.h"
#include "support/scripted_server.h"
#include "support/test_certificates.h"

namespace fs = std::filesystem;
using namespace smsotp::testing;
using namespace smsotp::bench;

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 100;
  const TempDir dir;
  const TestCa ca("smsotp bench CA");
  ScriptedServer server(http_reply("200 OK"), TlsOptions{ca.issue()});

  const BenchTrust trust = system_trust_with(dir, ca);
  const std::string url = "https://localhost:" + std::to_string(server.port());
  const fs::path smsotp = smsotp_sending_to(dir, url);
  const fs::path floor_client = built_program("bench/floor_client");
  const auto env = trust.env();
  const std::vector<std::string> curl = curl_send(trust, url, {"--tlsv1.2", "--tls-max", "1.2"});
  const fs::path floor_client_plain = built_program("bench/floor_client_plain");
  const auto floor_send = [&](const fs::path& client, const std::string& base) {
    return std::vector<std::string>{client.string(), base + "/sms/send", "dXNlcjpwYXNz",
                                    "+15550100", "Hello"};
  };

  std::vector<Sample> ours, theirs, floor;
  for (int i = 0; i < runs; ++i) {
    ours.push_back(spawn({smsotp.string(), "+15550100", "Hello"}, env, dir.path()));
    theirs.push_back(spawn(curl, env, dir.path()));
    floor.push_back(spawn(floor_send(floor_client, url), env, dir.path()));
    if (!check_status("smsotp", ours.back(), 0, i) || !check_status("curl", theirs.back(), 0, i) ||
        !check_status("floor_client", floor.back(), 0, i)) {
      return 1;
    }
  }
  // The floor is only a floor if it sends what smsotp sends.
  const auto requests = server.requests();
  if (requests.size() < 3 || requests[0] != requests[2]) {
    std::fprintf(stderr, "floor_client does not send the bytes smsotp sends\n");
    return 1;
  }
  std::printf(
      "HTTPS POST to loopback, %d runs each, SSL_CERT_FILE=system bundle+test CA, "
      "SSL_CERT_DIR=hashed system folder+test CA\n",
      runs);
  print_medians("smsotp", ours);
  print_medians("curl", theirs);
  print_medians("floor_client", floor);
  print_ratios("smsotp", ours, "curl", theirs);
  print_ratios("smsotp", ours, "floor_client", floor);

  // What a trace to a file adds; and this build against a previous one, run in the same folder
  // (and so with the same INI file) from a folder of its own.
  auto traced_env = env;
  traced_env["SMSOTP_TRACE"] = (dir.path() / "trace.log").string();
  fs::path previous;
  if (argc > 2) {
    fs::create_directory(dir.path() / "previous");
    previous = dir.path() / "previous" / "smsotp";
    fs::copy_file(argv[2], previous);
  }
  std::vector<Sample> again, traced, before;
  for (int i = 0; i < runs; ++i) {
    again.push_back(spawn({smsotp.string(), "+15550100", "Hello"}, env, dir.path()));
    traced.push_back(spawn({smsotp.string(), "+15550100", "Hello"}, traced_env, dir.path()));
    if (!previous.empty()) {
      before.push_back(spawn({previous.string(), "+15550100", "Hello"}, env, dir.path()));
    }
    if (!check_status("smsotp", again.back(), 0, i) ||
        !check_status("smsotp traced", traced.back(), 0, i) ||
        (!previous.empty() && !check_status("previous smsotp", before.back(), 0, i))) {
      return 1;
    }
  }
  std::printf("HTTPS POST to loopback, %d runs each: SMSOTP_TRACE to a file%s\n", runs,
              previous.empty() ? "" : ", and a previous build");
  print_medians("smsotp", again);
  print_medians("smsotp traced", traced);
  print_ratios("smsotp traced", traced, "smsotp", again);
  if (!previous.empty()) {
    print_medians("previous", before);
    print_ratios("smsotp", again, "previous", before);
  }

  ScriptedServer plain_server(http_reply("200 OK"));
  const TempDir plain_dir;
  const std::string plain_url = "http://localhost:" + std::to_string(plain_server.port());
  const fs::path plain_smsotp = smsotp_sending_to(plain_dir, plain_url);
  std::vector<Sample> plain, plain_floor, plain_only;
  for (int i = 0; i < runs; ++i) {
    plain.push_back(spawn({plain_smsotp.string(), "+15550100", "Hello"}, env, plain_dir.path()));
    plain_floor.push_back(spawn(floor_send(floor_client, plain_url), env, plain_dir.path()));
    plain_only.push_back(spawn(floor_send(floor_client_plain, plain_url), env, plain_dir.path()));
    if (!check_status("smsotp", plain.back(), 0, i) ||
        !check_status("floor_client", plain_floor.back(), 0, i) ||
        !check_status("floor_client_plain", plain_only.back(), 0, i)) {
      return 1;
    }
  }
  std::printf("\nPlain HTTP POST to loopback, %d runs each\n", runs);
  print_medians("smsotp", plain);
  print_medians("floor_client", plain_floor);
  print_medians("floor_client_plain", plain_only);
  print_ratios("smsotp", plain, "floor_client", plain_floor);
  print_ratios("smsotp", plain, "floor_client_plain", plain_only);

  const TempDir empty;
  const fs::path lone = install_smsotp(empty.path());
  const fs::path trivial = built_program("bench/trivial_exit");
  std::vector<Sample> stop, trivial_stop;
  for (int i = 0; i < runs; ++i) {
    stop.push_back(spawn({lone.string()}, env, empty.path()));
    trivial_stop.push_back(spawn({trivial.string()}, env, empty.path()));
  }
  std::printf("\nMissing INI file, %d runs each\n", runs);
  print_medians("smsotp", stop);
  print_medians("trivial C", trivial_stop);
  print_ratios("smsotp", stop, "trivial C", trivial_stop);
  return 0;
}

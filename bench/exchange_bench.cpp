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
// Usage: exchange_bench [runs]   (default 100 of each)

#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/process.h"
#include "support/scripted_server.h"
#include "support/smsotp_ini.h"
#include "support/test_certificates.h"

namespace fs = std::filesystem;
using namespace smsotp::testing;

namespace {

struct Sample {
  double wall_ms;
  double cpu_ms;
  double maxrss_kib;
  int status;
};

using Milliseconds = std::chrono::duration<double, std::milli>;

Sample spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             const fs::path& cwd) {
  const auto start = std::chrono::steady_clock::now();
  ChildProcess child({.argv = argv,
                      .env = env,
                      .cwd = cwd,
                      .out = Redirect::null_device(),
                      .err = Redirect::null_device()});
  const ExitStatus exit = child.wait();
  const auto wall = std::chrono::steady_clock::now() - start;
  return {Milliseconds(wall).count(), Milliseconds(exit.cpu_time).count(),
          static_cast<double>(exit.peak_memory_kib), exit.status};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

template <class F>
std::vector<double> column(const std::vector<Sample>& s, F f) {
  std::vector<double> out;
  for (const auto& x : s) out.push_back(f(x));
  return out;
}

const auto wall = [](const Sample& s) { return s.wall_ms; };
const auto cpu = [](const Sample& s) { return s.cpu_ms; };
const auto rss = [](const Sample& s) { return s.maxrss_kib; };

void print_medians(const char* name, const std::vector<Sample>& s) {
  std::printf("  %-18s wall %7.2f ms  cpu %7.2f ms  maxrss %7.0f KiB\n", name,
              median(column(s, wall)), median(column(s, cpu)), median(column(s, rss)));
}

// The runs of `a` and `b` with the same index were made one after the other.
void print_ratios(const char* a_name, const std::vector<Sample>& a, const char* b_name,
                  const std::vector<Sample>& b) {
  const auto ratio = [&](auto f) {
    std::vector<double> r;
    for (std::size_t i = 0; i < a.size(); ++i) r.push_back(f(a[i]) / f(b[i]));
    return median(r);
  };
  std::printf("  %s / %s (median of paired ratios): wall %.2f  cpu %.2f  maxrss %.2f\n", a_name,
              b_name, ratio(wall), ratio(cpu), ratio(rss));
}

bool check_status(const char* name, const Sample& s, int expected, int run) {
  if (s.status == expected) return true;
  std::fprintf(stderr, "run %d: %s exited with %d, not %d\n", run, name, s.status, expected);
  return false;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 100;
  const TempDir dir;
  const TestCa ca("smsotp bench CA");
  ScriptedServer server(http_reply("200 OK"), TlsOptions{ca.issue()});

  // The full system bundle with the test CA appended, and the system's hashed folder with the
  // test CA linked in by hash.
  const fs::path system_bundle = "/etc/ssl/certs/ca-certificates.crt";
  const fs::path bundle = dir.write("bundle.pem", read_file(system_bundle) + ca.root().cert_pem);
  const fs::path hashed = dir.path() / "certs";
  fs::create_directory(hashed);
  for (const auto& entry : fs::directory_iterator("/etc/ssl/certs")) {
    const std::string name = entry.path().filename().string();
    if (name.size() == 10 && name[8] == '.') fs::create_symlink(entry.path(), hashed / name);
  }
  ca.link_by_hash(hashed);

  const std::string url = "https://localhost:" + std::to_string(server.port());
  dir.write("smsotp.ini", smsotp_ini({.host_url = url}));
  const fs::path smsotp = install_smsotp(dir.path());
  const fs::path floor_client = built_program("bench/floor_client");
  const std::map<std::string, std::string> env = {{"PATH", "/usr/bin:/bin"},
                                                  {"SSL_CERT_FILE", bundle.string()},
                                                  {"SSL_CERT_DIR", hashed.string()}};
  const std::string body =
      R"({"MessageData":{"Message":"Hello","Destinations":[{"Recipient":"+15550100"}]}})";
  const std::vector<std::string> curl = {"/usr/bin/curl",
                                         "-s",
                                         "-o",
                                         "/dev/null",
                                         "--http1.1",
                                         "--tlsv1.2",
                                         "--tls-max",
                                         "1.2",
                                         "--cacert",
                                         bundle.string(),
                                         "--capath",
                                         hashed.string(),
                                         "-H",
                                         "content-type: application/json; encoding='utf-8'",
                                         "-H",
                                         "accept: application/json; encoding='utf-8'",
                                         "-H",
                                         "authorization: Basic dXNlcjpwYXNz",
                                         "--data-binary",
                                         body,
                                         url + "/sms/send"};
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

  ScriptedServer plain_server(http_reply("200 OK"));
  const TempDir plain_dir;
  const std::string plain_url = "http://localhost:" + std::to_string(plain_server.port());
  plain_dir.write("smsotp.ini", smsotp_ini({.host_url = plain_url}));
  const fs::path plain_smsotp = install_smsotp(plain_dir.path());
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

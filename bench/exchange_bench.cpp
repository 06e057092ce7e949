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

#include <fcntl.h>
#include <openssl/ssl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/scripted_server.h"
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

double ms(const timeval& t) {
  return t.tv_sec * 1e3 + t.tv_usec / 1e3;
}

Sample spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const fs::path& cwd) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const auto wall = std::chrono::steady_clock::now() - start;
  return {std::chrono::duration<double, std::milli>(wall).count(),
          ms(usage.ru_utime) + ms(usage.ru_stime), static_cast<double>(usage.ru_maxrss),
          WIFEXITED(status) ? WEXITSTATUS(status) : -1};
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
  dir.write("smsotp.ini", "[Config]\nCompanyName=Acme\nAuth=dXNlcjpwYXNz\nHostURL=" + url +
                              "\nApiURL=/sms/send\nPromptClose=False\n");
  const fs::path smsotp = install_smsotp(dir.path());
  const fs::path floor_client = built_program("bench/floor_client");
  const std::vector<std::string> env = {"PATH=/usr/bin:/bin", "SSL_CERT_FILE=" + bundle.string(),
                                        "SSL_CERT_DIR=" + hashed.string()};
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

  // What a trace to a file adds; and this build against a previous one, run in the same folder
  // (and so with the same INI file) from a folder of its own.
  std::vector<std::string> traced_env = env;
  traced_env.push_back("SMSOTP_TRACE=" + (dir.path() / "trace.log").string());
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
  plain_dir.write("smsotp.ini", "[Config]\nCompanyName=Acme\nAuth=dXNlcjpwYXNz\nHostURL=" +
                                    plain_url + "\nApiURL=/sms/send\nPromptClose=False\n");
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

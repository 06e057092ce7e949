// smsotp's HTTPS send against curl's on a link with round-trip time, as a gateway on the
// internet is reached: both programs post the same request to a loopback TLS server through a
// relay that delays each direction by 25 ms (50 ms of round-trip time), once to a server that
// offers TLS 1.2 and 1.3 and once to a server that speaks TLS 1.2 only. curl runs with its own
// defaults, as a user would run it; both trust the system's roots and the test CA. On such a
// link the handshake's round trips, not the CPU, make most of the time: each round trip that
// one program spends and the other does not shows as 50 ms.
// Process-level figures as in exchange_bench: medians of wall time, CPU time and peak resident
// memory, and the medians of the ratios of runs made back to back.
//
// Usage: link_bench [runs] [one-way delay in ms]   (default 30 runs of each, 25 ms)

#include <openssl/tls1.h>

#include <cstdio>
#include <cstdlib>

#include "delaying_relay.h"
#include "process_sample.h"
#include "send_setup.h"
#include "support/scripted_server.h"

namespace fs = std::filesystem;
using namespace smsotp::testing;
using namespace smsotp::bench;

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 30;
  const std::chrono::milliseconds delay(argc > 2 ? std::atoi(argv[2]) : 25);
  const TestCa ca("smsotp bench CA");
  const KeyPair identity = ca.issue();
  const TempDir trust_dir;
  const BenchTrust trust = system_trust_with(trust_dir, ca);

  struct Gateway {
    const char* name;
    int max_version;  // 0: the library's highest
  };
  for (const Gateway& gateway :
       {Gateway{"TLS 1.2 and 1.3", 0}, Gateway{"TLS 1.2 only", TLS1_2_VERSION}}) {
    ScriptedServer server(http_reply("200 OK"), TlsOptions{.identity = identity,
                                                           .min_version = TLS1_2_VERSION,
                                                           .max_version = gateway.max_version});
    DelayingRelay relay(server.port(), delay);
    const TempDir dir;
    const std::string url = "https://127.0.0.1:" + std::to_string(relay.port());
    const fs::path smsotp = smsotp_sending_to(dir, url);
    const std::vector<std::string> curl = curl_send(trust, url);

    std::vector<Sample> ours, theirs;
    for (int i = 0; i < runs; ++i) {
      ours.push_back(spawn({smsotp.string(), "+15550100", "Hello"}, trust.env(), dir.path()));
      theirs.push_back(spawn(curl, trust.env(), dir.path()));
      if (!check_status("smsotp", ours.back(), 0, i) ||
          !check_status("curl", theirs.back(), 0, i)) {
        // Once more with its output, to say why.
        const RunResult again = run_program(
            smsotp, {.args = {"+15550100", "Hello"},
                     .env = {{"SSL_CERT_FILE", trust.bundle}, {"SSL_CERT_DIR", trust.hashed}},
                     .cwd = dir.path()});
        std::fprintf(stderr, "smsotp once more: %s%s", again.out.c_str(), again.err.c_str());
        return 1;
      }
    }
    std::printf(
        "HTTPS POST over a link of %lld ms round-trip time to a server offering %s, %d runs "
        "each\n",
        static_cast<long long>(delay.count() * 2), gateway.name, runs);
    print_medians("smsotp", ours);
    print_medians("curl", theirs);
    print_ratios("smsotp", ours, "curl", theirs);
    std::printf("\n");
  }
  return 0;
}

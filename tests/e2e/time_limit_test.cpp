// SMSOTP_TIMEOUT: a gateway, a proxy or a name server that never answers ends the run on time
// as a transport failure, and the process does not wait for what is still pending.
#include <gtest/gtest.h>

#include <chrono>

#include "support/gateway_run.h"
#include "support/scripted_server.h"
#include "support/silent_listener.h"

namespace smsotp::testing {
namespace {

using namespace std::chrono_literals;

std::string url_dump(const std::string& scheme, const std::string& host, std::uint16_t port,
                     const std::string& path) {
  return "Url { scheme: \"" + scheme +
         "\", cannot_be_a_base: false, username: \"\", password: " + "None, host: Some(" +
         (host == "localhost" ? "Domain(\"localhost\")" : "Ipv4(" + host + ")") + "), port: Some(" +
         std::to_string(port) + "), path: \"" + path + "\", query: None, fragment: None }";
}

struct StallCase {
  std::string what;
  std::string host_url;
  std::map<std::string, std::string> env;
  std::string timed_out_url;  // the URL the failure names: the hop that got no answer
  std::string dump;
};

TEST(TimeLimit, EndsARunThatGetsNoAnswer) {
  const SilentListener silent;
  const std::string silent_port = std::to_string(silent.port());
  const std::string silent_http = "http://127.0.0.1:" + silent_port;
  ScriptedServer redirect(
      http_reply("307 Temporary Redirect", {"location: " + silent_http + "/next"}));
  const std::string redirect_url = "http://127.0.0.1:" + std::to_string(redirect.port());

  const StallCase cases[] = {
      {"gateway silent after the request",
       silent_http,
       {},
       silent_http + "/sms/send",
       url_dump("http", "127.0.0.1", silent.port(), "/sms/send")},
      {"gateway silent in the TLS handshake",
       "https://127.0.0.1:" + silent_port,
       {},
       "https://127.0.0.1:" + silent_port + "/sms/send",
       url_dump("https", "127.0.0.1", silent.port(), "/sms/send")},
      {"proxy silent on CONNECT",
       "https://localhost:9",
       {{"HTTPS_PROXY", silent_http}},
       "https://localhost:9/sms/send",
       url_dump("https", "localhost", 9, "/sms/send")},
      {"redirect to a silent gateway",
       redirect_url,
       {},
       silent_http + "/next",
       url_dump("http", "127.0.0.1", silent.port(), "/next")},
      // The resolver's thread never comes back; the process must not wait for it at its end.
      {"name resolution that never returns",
       "http://127.0.0.1:9",
       {{"LD_PRELOAD", SMSOTP_STALLED_RESOLVER}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}},
       "http://127.0.0.1:9/sms/send",
       url_dump("http", "127.0.0.1", 9, "/sms/send")},
  };
  for (const StallCase& c : cases) {
    GatewayRun run({.host_url = c.host_url});
    run.env()["SMSOTP_TIMEOUT"] = "1";
    for (const auto& [name, value] : c.env) run.env()[name] = value;
    const auto start = std::chrono::steady_clock::now();
    const auto r = run.run({"+15550100", "Hello"}, std::nullopt, 20s);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(r.timed_out) << c.what;
    EXPECT_GE(took, 1s) << c.what;
    EXPECT_LT(took, 5s) << c.what;
    EXPECT_EQ(r.status, 1) << c.what << r.err;
    EXPECT_EQ(r.out, "Error sending request: error sending request for url (" + c.timed_out_url +
                         "): operation timed out\n")
        << c.what;
    EXPECT_EQ(r.err,
              "Error: ClientError { kind: Request, url: " + c.dump + ", source: TimedOut }\n")
        << c.what;
  }
}

// A send that ends before its limit ends as it always did, and an empty value means no limit.
TEST(TimeLimit, LeavesAnAnsweredSendAsItWas) {
  for (const std::string value : {"5", "0.5", ""}) {
    ScriptedServer gateway(http_reply("200 OK"));
    GatewayRun run({.host_url = "http://127.0.0.1:" + std::to_string(gateway.port())});
    run.env()["SMSOTP_TIMEOUT"] = value;
    const auto r = run.run();
    EXPECT_EQ(r.status, 0) << value << r.err;
    EXPECT_EQ(r.out, "Successfully sent +15550100 the message: Hello\n") << value;
    EXPECT_EQ(r.err, "") << value;
  }
}

TEST(TimeLimit, AnyOtherValueStopsTheRunBeforeAnything) {
  for (const std::string value : {"0", "0.0", "-1", "1e3", "abc", " 2", "2s", "1,5"}) {
    ScriptedServer gateway(http_reply("200 OK"));
    GatewayRun run({.host_url = "http://127.0.0.1:" + std::to_string(gateway.port())});
    run.env()["SMSOTP_TIMEOUT"] = value;
    const auto r = run.run();
    EXPECT_EQ(r.status, 101) << value;
    EXPECT_EQ(r.out, "") << value;
    EXPECT_NE(r.err.find("SMSOTP_TIMEOUT must be a number of seconds above zero"),
              std::string::npos)
        << value << r.err;
    EXPECT_EQ(gateway.connections(), 0u) << value;
  }
}

}  // namespace
}  // namespace smsotp::testing

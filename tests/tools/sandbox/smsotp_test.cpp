// smsotp sending to the sandbox, as an operator would run it.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "http_exchange.h"
#include "running_sandbox.h"
#include "support/smsotp_ini.h"

namespace smsotp::testing {
namespace {

using nlohmann::json;

// Runs the installed smsotp program against a local sandbox server and checks both ends: what the
// program printed and returned, and what the server recorded. Each test starts its sandboxes, then
// send_to writes a configuration, runs the program and fetches /messages into a Run. Because that
// fetch follows the run, the recorded list covers everything the sandbox has kept so far, not just
// the last send. Tests that reuse a sandbox must clear it or count on that.
struct Run {
  RunResult result;
  json received;  // the sandbox's /messages afterwards
};

// Runs smsotp from a folder whose smsotp.ini points at the sandbox.
Run send_to(const RunningSandbox& sandbox, const std::string& auth, std::vector<std::string> args,
            bool trust_ca = true) {
  const TempDir dir;
  // The slash is added here because base_url() ends without one and api_url starts without one.
  dir.write("smsotp.ini", smsotp_ini({.host_url = sandbox.base_url() + "/",
                                      .api_url = "api/v2.04/send/sms",
                                      .auth = auth}));
  // The program goes into the same temporary folder as the ini file, and dir must live until the
  // run is over.
  const auto program = install_smsotp(dir.path());
  RunOptions options{.args = std::move(args)};
  // SSL_CERT_FILE adds the sandbox's own CA to what the program trusts. Leaving it out is how a
  // case gets an untrusted certificate.
  if (trust_ca && sandbox.ca_file()) options.env["SSL_CERT_FILE"] = sandbox.ca_file()->string();
  Run run{run_program(program, options), {}};
  // Read only after the program has ended, so its message is already recorded. A body that is not
  // JSON throws and fails the test.
  run.received = json::parse(get(sandbox, "/messages").body());
  return run;
}

// Builds the exact header list expected from smsotp. JSON arrays compare element by element, so
// the order and the lower-case names are checked along with the values.
json wire_headers(const RunningSandbox& sandbox, const std::string& auth, std::size_t body_size) {
  constexpr const char* json_type = "application/json; encoding='utf-8'";
  // Cuts the scheme off, leaving host and port as they appear in the host header.
  const std::string host = sandbox.base_url().substr(sandbox.base_url().find("//") + 2);
  return json::array({{{"name", "content-type"}, {"value", json_type}},
                      {{"name", "accept"}, {"value", json_type}},
                      {{"name", "authorization"}, {"value", "Basic " + auth}},
                      {{"name", "host"}, {"value", host}},
                      {{"name", "content-length"}, {"value", std::to_string(body_size)}}});
}

TEST(SmsotpAgainstSandbox, SendsTheCodeOverHttpAndHttps) {
  for (const bool https : {false, true}) {
    const RunningSandbox sandbox(https ? std::vector<std::string>{"--https", "--credential", "abc"}
                                       : std::vector<std::string>{});
    // With no text argument the program makes up the code message itself.
    const auto run = send_to(sandbox, "abc", {"+15550100"});
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    const std::string prefix = "Successfully sent +15550100 the message: ";
    const std::string code_text = "From Acme, your OTP Code is: ";
    // The min keeps substr from throwing when the output is shorter than the prefix, so the
    // assertion below can print what came instead.
    const std::string text = run.result.out.substr(std::min(prefix.size(), run.result.out.size()));
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    // The 7 is six digits and the newline. The order of the conditions matters: the size is
    // settled before all_of steps past code_text, which would otherwise run beyond a short text.
    ASSERT_TRUE(run.result.out.starts_with(prefix) && text.starts_with(code_text) &&
                text.size() == code_text.size() + 7 && text.ends_with("\n") &&
                std::all_of(text.begin() + code_text.size(), text.end() - 1, is_digit))
        << run.result.out << run.result.err;
    const std::string sent = text.substr(0, text.size() - 1);
    // Must stop the test here, as indexing an empty const array below would be undefined.
    ASSERT_EQ(run.received.size(), 1u) << sandbox.log();
    const json& message = run.received[0];
    EXPECT_EQ(message["recipient"], "+15550100");
    EXPECT_EQ(message["text"], sent);
    // 64 bytes of JSON around the text and the recipient.
    EXPECT_EQ(message["headers"], wire_headers(sandbox, "abc", 64 + sent.size() + 9));
  }
}

TEST(SmsotpAgainstSandbox, RefusalsAndUntrustedCertificatesAreReported) {
  // Both sandboxes serve several cases or could, so their records add up. The HTTPS cases expect 0
  // each time because nothing they send is kept; another case on busy would find 2.
  const RunningSandbox https({"--https", "--credential", "abc"});
  const RunningSandbox busy({"--status", "503"});
  const std::string https_url = https.base_url() + "/api/v2.04/send/sms";
  const struct {
    const char* what;
    const RunningSandbox& sandbox;
    std::string auth;
    bool trust_ca;
    std::string out;  // whole, or its beginning when it ends in "..."
    // The program's exit status: 0 even when the server answers with a refusal, 1 when no answer
    // could be had at all.
    int status;
    // A 401 leaves no record, while the forced 503 does.
    std::size_t recorded;
  } cases[] = {
      {"other credential", https, "abd", true, "Failed to send 401 Unauthorized\n", 0, 0},
      {"empty credential", https, "", true, "Failed to send 401 Unauthorized\n", 0, 0},
      {"CA not trusted", https, "abc", false,
       "Error sending request: error sending request for url (" + https_url +
           "): error trying to connect: ...",
       1, 0},
      {"gateway down", busy, "abc", true, "Failed to send 503 Service Unavailable\n", 0, 1},
  };
  for (const auto& c : cases) {
    const auto run = send_to(c.sandbox, c.auth, {"+15550100", "Hi"}, c.trust_ca);
    EXPECT_EQ(run.result.status, c.status) << c.what;
    // The tail of a connection error comes from the TLS library, so only the part before the dots
    // is compared.
    if (c.out.ends_with("...")) {
      EXPECT_TRUE(run.result.out.starts_with(c.out.substr(0, c.out.size() - 3))) << run.result.out;
      EXPECT_TRUE(run.result.err.starts_with("Error: ")) << run.result.err;
    } else {
      EXPECT_EQ(run.result.out, c.out) << c.what;
    }
    EXPECT_EQ(run.received.size(), c.recorded) << c.what;
  }
  // The server may log the failed handshake after smsotp has already exited, so the log is not
  // read straight away.
  const std::string log = https.log_once_it_holds("TLS handshake failed");
  EXPECT_NE(log.find("TLS handshake failed"), std::string::npos) << log;
}

TEST(SmsotpAgainstSandbox, FreeTextArrivesUnchanged) {
  const RunningSandbox sandbox;
  // The empty text must go out as it is, unlike a missing argument, which yields a generated code.
  const std::string texts[] = {
      "",
      "Grüße, 你好 🙂",
      "quote \" backslash \\ slash /",
      "line\nfeed\r\ttab",
      "\x01\x1b\x7f",
      "<b>&amp;</b>",
  };
  for (const auto& text : texts) {
    // Clears the shared sandbox before each send, so that exactly one message means this one. The
    // 11 is HTTP/1.1.
    exchange(sandbox, HttpRequest(boost::beast::http::verb::delete_, "/messages", 11));
    const auto run = send_to(sandbox, "abc", {"+15550100", text});
    EXPECT_EQ(run.result.out, "Successfully sent +15550100 the message: " + text + "\n");
    ASSERT_EQ(run.received.size(), 1u) << text;
    EXPECT_EQ(run.received[0]["text"], text);
  }
}

TEST(SmsotpAgainstSandbox, RedirectToAnotherPortDropsTheCredential) {
  // Started first because moved needs its address. The two differ in port, which is enough for the
  // credential to be dropped on the redirect.
  const RunningSandbox target({"--credential", "abc"});
  const RunningSandbox moved({"--redirect", target.base_url() + "/api/v2.04/send/sms"});
  const auto run = send_to(moved, "abc", {"+15550100", "Hi"});
  EXPECT_EQ(run.result.out, "Failed to send 401 Unauthorized\n");
  // send_to reads the records of moved, not of target, whose refusal shows only in its log.
  EXPECT_EQ(run.received.size(), 1u) << "the first hop passed the checks";
  const std::string log = target.log_once_it_holds("refused with 401");
  EXPECT_NE(log.find("refused with 401: the authorization header is missing"), std::string::npos)
      << log;
}

}  // namespace
}  // namespace smsotp::testing

// SMSOTP_TRACE and SMSOTP_DRY_RUN against the sandbox: the trace of a send over HTTPS against its
// golden file (trace_golden.h says how to write it anew), and a dry run that reaches the sandbox
// and sends nothing, or fails exactly as a send would.
#include "trace_golden.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "http_exchange.h"
#include "running_sandbox.h"

namespace smsotp::testing {
namespace {

// smsotp in a fresh folder whose smsotp.ini points at `host_url`, sending "Hello".
RunResult send_with(const std::string& host_url, std::map<std::string, std::string> env) {
  const TempDir dir;
  dir.write("smsotp.ini",
            "[Config]\nCompanyName=Acme\nAuth=dXNlcjpwYXNz\nHostURL=" + host_url + "/\n");
  const auto program = install_smsotp(dir.path());
  RunResult r = run_program(program, {.args = {"+15550100", "Hello"}, .env = std::move(env)});
  r.err = normalised_trace(std::move(r.err), {{dir.path().string(), "DIR"}});
  return r;
}

TEST(TraceGolden, HttpsSendToTheSandbox) {
  const RunningSandbox sandbox({"--https", "--credential", "dXNlcjpwYXNz"});
  const std::string ca = sandbox.ca_file()->string();
  const RunResult r = send_with(sandbox.base_url(), {{"SSL_CERT_FILE", ca}, {"SMSOTP_TRACE", "1"}});
  EXPECT_EQ(r.out, "Successfully sent +15550100 the message: Hello\n");
  EXPECT_EQ(r.status, 0);
  const std::string trace =
      normalised_trace(r.err, {{ca, "CA_FILE"}, {':' + std::to_string(sandbox.port()), ":PORT"}});
  const std::string difference = golden_difference("https_send.trace", trace);
  EXPECT_EQ(difference, "");
}

TEST(DryRun, ReachesTheSandboxAndSendsNothing) {
  const RunningSandbox sandbox({"--https", "--credential", "dXNlcjpwYXNz"});
  const std::string ca = sandbox.ca_file()->string();
  const RunResult r = send_with(
      sandbox.base_url(), {{"SSL_CERT_FILE", ca}, {"SMSOTP_DRY_RUN", "1"}, {"SMSOTP_TRACE", "1"}});
  EXPECT_EQ(r.out, "Dry run: reached " + sandbox.base_url() +
                       "/api/v2.04/send/sms directly; nothing was sent\n");
  EXPECT_EQ(r.status, 0);
  // The request that would have gone, and no response.
  EXPECT_NE(r.err.find("> POST /api/v2.04/send/sms HTTP/1.1\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("< HTTP/1.1"), std::string::npos) << r.err;
  EXPECT_EQ(nlohmann::json::parse(get(sandbox, "/messages").body()).size(), 0u);
}

TEST(DryRun, FailsOnTheWayExactlyAsASend) {
  const RunningSandbox sandbox({"--https"});
  const struct {
    const char* what;
    std::string host_url;
    std::map<std::string, std::string> env;
  } cases[] = {
      {"untrusted certificate", sandbox.base_url(), {}},
      {"dead gateway", "https://127.0.0.1:1", {{"SSL_CERT_FILE", sandbox.ca_file()->string()}}},
  };
  for (const auto& c : cases) {
    const RunResult sent = send_with(c.host_url, c.env);
    auto dry_env = c.env;
    dry_env["SMSOTP_DRY_RUN"] = "1";
    const RunResult dry = send_with(c.host_url, dry_env);
    EXPECT_EQ(sent.status, 1) << c.what;
    EXPECT_EQ(dry.status, 1) << c.what;
    EXPECT_EQ(dry.out, sent.out) << c.what;
    EXPECT_EQ(dry.err, sent.err) << c.what;
    EXPECT_TRUE(dry.out.starts_with("Error sending request: ")) << dry.out;
  }
  EXPECT_EQ(nlohmann::json::parse(get(sandbox, "/messages").body()).size(), 0u);
}

}  // namespace
}  // namespace smsotp::testing

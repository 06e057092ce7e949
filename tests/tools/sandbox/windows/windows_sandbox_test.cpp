// The Windows build's smsotp-sandbox.exe under Wine, driven from Linux: smsotp.exe sends to it,
// what it kept is read back, Ctrl-C ends it cleanly, and --https is refused as a usage error.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "http_exchange.h"
#include "running_sandbox.h"
#include "support/wine_prefix.h"
#include "trace_golden.h"

namespace smsotp::testing {
namespace {

class WindowsSandbox : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = windows_run_unavailable(); !why.empty()) GTEST_SKIP() << why;
    if (!std::filesystem::exists(wine_sandbox_launcher().program)) {
      GTEST_SKIP() << wine_sandbox_launcher().program << " is missing";
    }
  }
};

// Wine turns a SIGINT into the console's Ctrl-C. Its exit status cannot tell the sandbox's own
// stop from Wine ending a program that has no handler (status 0 either way): that the handler
// stops the loop is shown by tests/tools/sandbox/stop_signals_test.cpp, here that it ends.
TEST_F(WindowsSandbox, TakesASendFromSmsotpExeAndStopsOnCtrlC) {
  // Not all in the GSM alphabet, so that the count is made on the UTF-8 that arrived.
  const std::string text =
      "Gr\xC3\xBC\xC3\x9F"
      "e \xE2\x9C\x93";
  RunningSandbox sandbox({}, Console::file, wine_sandbox_launcher());
  GatewayRun run(
      GatewaySettings{.host_url = sandbox.base_url() + "/", .api_url = "api/v2.04/send/sms"},
      wine_launcher());
  const auto r = run.run({"+15550100", text});
  EXPECT_EQ(r.out, "Successfully sent +15550100 the message: " + text + "\n") << r.err;

  const auto messages = nlohmann::json::parse(get(sandbox, "/messages").body());
  ASSERT_EQ(messages.size(), 1u) << messages;
  EXPECT_EQ(messages[0]["recipient"], "+15550100");
  EXPECT_EQ(messages[0]["text"], text);
  EXPECT_EQ(messages[0]["encoding"], "UCS-2");
  EXPECT_NE(get(sandbox, "/").body().find(text), std::string::npos);
  // Lines end as on Linux, with no carriage return.
  EXPECT_NE(sandbox.log().find(" to +15550100 (UCS-2, 1 segment): " + text + "\n"),
            std::string::npos)
      << sandbox.log();

  const ExitStatus stopped = sandbox.stop(SIGINT);
  EXPECT_EQ(stopped.status, 0) << stopped.signal;
}

TEST_F(WindowsSandbox, RefusesHttpsWithTheUsageStatus) {
  const Launcher launcher = wine_sandbox_launcher();
  const auto r = run_program(launcher.program, {.args = {"--https", "--port", "0"},
                                                .prefix_command = launcher.command,
                                                .env = launcher.env,
                                                .stdin_data = "",
                                                .cwd = std::filesystem::temp_directory_path()});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("smsotp-sandbox: --https is not available on Windows: ")) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

// The trace of smsotp.exe sending over HTTPS to the Linux sandbox, its root in the prefix's store:
// the same lines as on Linux but for the system's own texts, kept in their own golden file.
TEST(WindowsTraceGolden, HttpsSendToTheLinuxSandbox) {
  if (const std::string why = windows_run_unavailable(); !why.empty()) GTEST_SKIP() << why;
  const RunningSandbox sandbox({"--https", "--credential", "dXNlcjpwYXNz"});
  const TrustedRoot root(file_text(*sandbox.ca_file()));
  GatewayRun run(
      GatewaySettings{.host_url = "https://localhost:" + std::to_string(sandbox.port()) + "/",
                      .api_url = "api/v2.04/send/sms"},
      wine_launcher());
  run.env()["SMSOTP_TRACE"] = "1";
  const auto r = run.run();
  EXPECT_EQ(r.out, "Successfully sent +15550100 the message: Hello\n") << r.err;
  // The trace escapes a backslash as two.
  std::string folder = "Z:";
  for (const char c : run.dir().path().string())
    folder += c == '/' ? std::string("\\\\") : std::string(1, c);
  const std::string trace = normalised_trace(
      r.err,
      {{folder, "DIR"}, {"DIR\\\\", "DIR/"}, {':' + std::to_string(sandbox.port()), ":PORT"}});
  EXPECT_EQ(golden_difference("https_send_windows.trace", trace), "");
}

}  // namespace
}  // namespace smsotp::testing

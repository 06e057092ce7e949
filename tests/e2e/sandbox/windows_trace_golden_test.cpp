// smsotp.exe under Wine tracing a send to the Linux sandbox, against its golden file
// (trace_golden.h says how to write it anew).
#include <gtest/gtest.h>

#include <algorithm>

#include "running_sandbox.h"
#include "support/gateway_run.h"
#include "support/wine_prefix.h"
#include "trace_golden.h"

namespace smsotp::testing {
namespace {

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

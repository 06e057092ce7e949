// --json and --fail against the sandbox: the one object a program reads in place of the lines, and
// the statuses a script can branch on.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "http_exchange.h"
#include "running_sandbox.h"
#include "support/smsotp_ini.h"

namespace smsotp::testing {
namespace {

using nlohmann::json;

// smsotp from a folder whose smsotp.ini (unless `ini` is false) points at `host_url`.
RunResult run_smsotp(const std::string& host_url, const std::string& auth,
                     std::vector<std::string> args, std::map<std::string, std::string> env = {},
                     bool ini = true) {
  const TempDir dir;
  if (ini) {
    dir.write(
        "smsotp.ini",
        smsotp_ini({.host_url = host_url + "/", .api_url = "api/v2.04/send/sms", .auth = auth}));
  }
  const auto program = install_smsotp(dir.path());
  return run_program(program, {.args = std::move(args), .env = std::move(env), .stdin_data = ""});
}

// Standard output holds one object on one line, and nothing else.
json object_of(const RunResult& r) {
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
  return json::parse(r.out);
}

TEST(JsonResult, TheCodeTheGatewayGotAndItsAnswer) {
  const RunningSandbox sandbox({"--credential", "dXNlcjpwYXNz"});
  const RunResult r = run_smsotp(sandbox.base_url(), "dXNlcjpwYXNz", {"--json", "+15550100"});
  ASSERT_EQ(r.status, 0) << r.err;
  const json object = object_of(r);
  const json messages = json::parse(get(sandbox, "/messages").body());
  ASSERT_EQ(messages.size(), 1u);
  const json& message = messages[0];
  EXPECT_EQ(object["outcome"], "sent");
  EXPECT_EQ(object["exit_status"], 0);
  EXPECT_EQ(object["recipient"], "+15550100");
  EXPECT_EQ(object["text"], message["text"]);
  ASSERT_TRUE(object["code"].is_string()) << object;
  EXPECT_EQ(object["text"], "From Acme, your OTP Code is: " + object["code"].get<std::string>());
  EXPECT_EQ(object["http_status"], 200);
  EXPECT_EQ(object["reason"], "OK");
  EXPECT_EQ(object["url"], sandbox.base_url() + "/api/v2.04/send/sms");
  EXPECT_EQ(object["response"]["body_json"], json({{"accepted", {message["id"]}}}));
  EXPECT_EQ(object["response"]["complete"], true);
  EXPECT_EQ(object["error"], nullptr);
  EXPECT_TRUE(object["timings"]["total_ms"].is_number());
  EXPECT_TRUE(object["version"].get<std::string>().starts_with("smsotp "));
}

TEST(JsonResult, EachOutcomeAndItsStatusWithAndWithoutFail) {
  const RunningSandbox sandbox({"--credential", "dXNlcjpwYXNz"});
  const std::string dead = "http://127.0.0.1:1";
  const struct {
    const char* what;
    std::string host_url;
    std::string auth;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    bool ini;
    const char* outcome;
    int status;
    int status_with_fail;
  } cases[] = {
      {"refused", sandbox.base_url(), "wrong", {"+15550100", "Hi"}, {}, true, "refused", 0, 2},
      {"failed", dead, "dXNlcjpwYXNz", {"+15550100", "Hi"}, {}, true, "failed", 1, 1},
      {"reached",
       sandbox.base_url(),
       "dXNlcjpwYXNz",
       {"--dry-run", "+15550100", "Hi"},
       {},
       true,
       "reached",
       0,
       0},
      {"no configuration",
       sandbox.base_url(),
       "dXNlcjpwYXNz",
       {"+15550100"},
       {},
       false,
       "no-configuration",
       0,
       101},
      {"stopped",
       sandbox.base_url(),
       "dXNlcjpwYXNz",
       {"+15550100"},
       {{"SMSOTP_TIMEOUT", "soon"}},
       true,
       "stopped",
       101,
       101},
  };
  for (const auto& c : cases) {
    for (const bool fail : {false, true}) {
      std::vector<std::string> args = c.args;
      if (fail) args.insert(args.begin(), "--fail");
      const RunResult plain = run_smsotp(c.host_url, c.auth, args, c.env, c.ini);
      args.insert(args.begin(), "--json");
      const RunResult r = run_smsotp(c.host_url, c.auth, args, c.env, c.ini);
      const int status = fail ? c.status_with_fail : c.status;
      EXPECT_EQ(plain.status, status) << c.what << plain.out << plain.err;
      EXPECT_EQ(r.status, status) << c.what << r.out << r.err;
      const json object = object_of(r);
      EXPECT_EQ(object["outcome"], c.outcome) << c.what;
      EXPECT_EQ(object["exit_status"], status) << c.what;
      EXPECT_EQ(object["error"].is_string(), std::string(c.outcome) == "failed" ||
                                                 std::string(c.outcome) == "stopped" ||
                                                 std::string(c.outcome) == "no-configuration")
          << c.what << object;
    }
  }
  EXPECT_EQ(json::parse(get(sandbox, "/messages").body()).size(), 0u);
}

// The prompt goes to standard error, so that standard output holds the object alone.
TEST(JsonResult, PromptKeepsStandardOutputClean) {
  const RunningSandbox sandbox({"--credential", "dXNlcjpwYXNz"});
  const TempDir dir;
  dir.write("smsotp.ini", smsotp_ini({.host_url = sandbox.base_url() + "/",
                                      .api_url = "api/v2.04/send/sms",
                                      .auth = "dXNlcjpwYXNz"}));
  const auto program = install_smsotp(dir.path());
  const RunResult r = run_program(program, {.args = {"--json"}, .stdin_data = "+15550100\n"});
  EXPECT_EQ(r.err, "Please enter the mobile number: \n");
  EXPECT_EQ(object_of(r)["outcome"], "sent");
}

}  // namespace
}  // namespace smsotp::testing

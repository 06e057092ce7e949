#include <gtest/gtest.h>

#include "support/process.h"
#include "support/smsotp_ini.h"

namespace smsotp::testing {
namespace {

class RunSequence : public ::testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path program = install_smsotp(dir.path());
  // Port 1 on loopback refuses at once, so no run leaves the machine.
  std::filesystem::path settings =
      dir.write("smsotp.ini", smsotp_ini({.host_url = "http://127.0.0.1:1/", .auth = "x"}));
};

TEST_F(RunSequence, ZeroWorkerThreadsFailsBeforeAnyOutput) {
  for (const char* bad : {"0", " 2", "abc", "\xFF"}) {
    const auto r = run_program(program, {.env = {{"SMSOTP_WORKER_THREADS", bad}}});
    EXPECT_EQ(r.status, 101) << bad;
    EXPECT_EQ(r.out, "") << bad;
    EXPECT_NE(r.err.find("SMSOTP_WORKER_THREADS"), std::string::npos) << r.err;
  }
}

TEST_F(RunSequence, UnrecoverableFailureDiagnosticHasThreeLines) {
  const auto r = run_program(program, {.env = {{"SMSOTP_WORKER_THREADS", "0"}}});
  ASSERT_EQ(r.status, 101);
  EXPECT_TRUE(r.err.starts_with("thread 'main' stopped at src/main/main.cpp:")) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 3) << r.err;
  EXPECT_NE(r.err.find("SMSOTP_BACKTRACE=1"), std::string::npos) << r.err;
}

TEST_F(RunSequence, BacktraceIsPrintedWhenAskedFor) {
  const auto r =
      run_program(program, {.env = {{"SMSOTP_WORKER_THREADS", "0"}, {"SMSOTP_BACKTRACE", "1"}}});
  ASSERT_EQ(r.status, 101);
  EXPECT_NE(r.err.find("stack backtrace:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("unrecoverable_failure"), std::string::npos) << r.err;
}

TEST_F(RunSequence, NumberLineThatIsNotUtf8IsUnrecoverable) {
  const auto r = run_program(program, {.stdin_data = "12\xFF\n"});
  EXPECT_EQ(r.status, 101);
  EXPECT_EQ(r.out, "Please enter the mobile number: \n");
  EXPECT_NE(r.err.find("Failed to read the mobile number line: stream did not contain valid UTF-8"),
            std::string::npos)
      << r.err;
}

TEST_F(RunSequence, ArgumentThatIsNotUtf8IsUnrecoverableWithoutPrompt) {
  const auto r = run_program(program, {.args = {"+1555\xFF"}});
  EXPECT_EQ(r.status, 101);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("not valid Unicode"), std::string::npos) << r.err;
}

TEST_F(RunSequence, OutputThatCannotBeWrittenIsUnrecoverable) {
  const auto r = run_program(program, {.args = {"+1555"}, .stdout_file = "/dev/full"});
  EXPECT_EQ(r.status, 101);
  EXPECT_NE(r.err.find("failed printing to stdout: No space left on device"), std::string::npos)
      << r.err;
}

TEST_F(RunSequence, ClosedOutputDropsLinesSilently) {
  // The gateway on port 1 refuses: the result line is dropped, the report on stderr stays.
  const auto r = run_program(program, {.args = {"+1555"}, .close_stdout = true});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(r.err.starts_with("Error: ClientError { kind: Request")) << r.err;
}

}  // namespace
}  // namespace smsotp::testing

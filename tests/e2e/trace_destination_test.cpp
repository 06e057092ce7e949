// Where a trace and a key log go, and that no destination holds or spoils the run: the values
// SMSOTP_TRACE takes, a FIFO that no process reads, a file of another user's, a standard-error
// pipe that nobody drains, and the trace file's last line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>

#include "support/child_process.h"
#include "support/gateway_run.h"
#include "support/scripted_server.h"
#include "support/silent_listener.h"

namespace smsotp::testing {
namespace {

using namespace std::chrono_literals;

// Another user's: nobody's, which only root can make.
bool give_to_nobody(const std::filesystem::path& file) {
  return ::chown(file.c_str(), 65534, 65534) == 0;
}

TEST(TraceDestination, UnusableDestinationsStopTheRunAtOnceNamingTheVariable) {
  const SilentListener silent;
  const struct {
    const char* what;
    const char* variable;
    std::string value;  // a file made by `make` is in the run's folder
    std::string says;
    std::function<bool(const std::filesystem::path&)> make = {};  // false: skip the row
  } cases[] = {
      {"missing folder", "SMSOTP_TRACE", "/nonexistent-folder/trace.log",
       "names a file that cannot be opened for appending"},
      {"switch word", "SMSOTP_TRACE", "true", "SMSOTP_TRACE takes 1 (trace to standard error)"},
      {"switch word in capitals", "SMSOTP_TRACE", "YES", "SMSOTP_TRACE takes 1"},
      {"another number", "SMSOTP_TRACE", "2", "SMSOTP_TRACE takes 1"},
      {"FIFO without a reader", "SMSOTP_TRACE", "trace.fifo",
       "SMSOTP_TRACE names a FIFO that no process reads",
       [](const auto& path) { return ::mkfifo(path.c_str(), 0600) == 0; }},
      {"another user's file", "SMSOTP_TRACE", "trace.log",
       "SMSOTP_TRACE names a file that belongs to another user",
       [](const auto& path) { return std::ofstream(path).good() && give_to_nobody(path); }},
      {"escape sequence in the value", "SMSOTP_DRY_RUN", "\x1B[2J", "found \"\\x1B[2J\""},
  };
  for (const auto& c : cases) {
    GatewayRun run({.host_url = "http://127.0.0.1:" + std::to_string(silent.port())});
    const auto path = run.dir().path() / c.value;
    if (c.make && !c.make(path)) {
      ADD_FAILURE() << c.what << ": cannot be set up (not root?)";
      continue;
    }
    // As given, so that a file named after it would land in the run's folder.
    run.env()[c.variable] = c.make ? path.string() : c.value;
    run.env()["SMSOTP_TIMEOUT"] = "2";
    const auto started = std::chrono::steady_clock::now();
    const RunResult r = run.run({"+15550100", "Hello"}, std::nullopt, 3s);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s) << c.what;
    EXPECT_EQ(r.status, 101) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << "\n" << r.err;
    EXPECT_EQ(r.err.find('\x1B'), std::string::npos) << c.what;
    if (!c.make) {
      EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
    } else if (std::filesystem::is_regular_file(path)) {
      EXPECT_EQ(file_text(path), "") << c.what;
    }
  }
}

TEST(TraceDestination, AKeyLogThatCannotBeWrittenIsNotedAndTheSendGoesOn) {
  const TlsOptions tls{shared_server_identity()};
  ScriptedServer ok(http_reply("200 OK"), tls);
  const struct {
    const char* what;
    std::string says;
    std::function<bool(const std::filesystem::path&)> make;
  } cases[] = {
      {"FIFO without a reader", "is a FIFO that no process reads; the key log is off",
       [](const auto& path) { return ::mkfifo(path.c_str(), 0600) == 0; }},
      {"another user's file", "belongs to another user, who could read the secrets",
       [](const auto& path) { return std::ofstream(path).good() && give_to_nobody(path); }},
      {"a file of one's own", "opened for the TLS secrets",
       [](const auto& path) { return std::ofstream(path).good(); }},
  };
  for (const auto& c : cases) {
    GatewayRun run({.host_url = "https://localhost:" + std::to_string(ok.port())});
    run.trust(shared_ca());
    const auto key_log = run.dir().path() / "keys";
    ASSERT_TRUE(c.make(key_log)) << c.what;
    run.env()["SSLKEYLOGFILE"] = key_log.string();
    run.env()["SMSOTP_TRACE"] = "1";
    run.env()["SMSOTP_TIMEOUT"] = "2";
    const auto started = std::chrono::steady_clock::now();
    const RunResult r = run.run({"+15550100", "Hello"}, std::nullopt, 3s);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s) << c.what;
    EXPECT_EQ(r.status, 0) << c.what << "\n" << r.err;
    EXPECT_NE(r.err.find("* SSLKEYLOGFILE: " + key_log.string() + ' ' + c.says), std::string::npos)
        << c.what << "\n"
        << r.err;
    const bool own = std::string_view(c.what) == "a file of one's own";
    if (std::filesystem::is_regular_file(key_log)) {
      EXPECT_EQ(file_text(key_log).empty(), !own) << c.what;
    }
  }
}

// A reader that never reads, and a pipe that holds one page: the trace of a 20 KB body cannot
// fit, and must not hold the send.
TEST(TraceDestination, AStandardErrorPipeThatNobodyDrainsDoesNotHoldTheRun) {
  ScriptedServer gateway(http_reply("200 OK", {}, std::string(20000, 'x')));
  GatewayRun run({.host_url = "http://127.0.0.1:" + std::to_string(gateway.port())});
  auto env = run.env();
  env["SMSOTP_TRACE"] = "1";
  env["SMSOTP_TIMEOUT"] = "2";
  ChildProcess child({.argv = {(run.dir().path() / "smsotp").string(), "+15550100", "Hello"},
                      .env = env,
                      .cwd = run.dir().path(),
                      .out = Redirect::pipe(),
                      .err = Redirect::pipe()});
  ::fcntl(child.pipe(STDERR_FILENO), F_SETPIPE_SZ, 4096);
  const auto exit = child.wait_until(std::chrono::steady_clock::now() + 3s);
  ASSERT_TRUE(exit.has_value()) << "the run was still going after 3 s";
  EXPECT_EQ(exit->status, 0);
  std::string out(256, '\0');
  const ssize_t got = ::read(child.pipe(STDOUT_FILENO), out.data(), out.size());
  out.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  EXPECT_EQ(out, "Successfully sent +15550100 the message: Hello\n");
}

// A run that stops with status 101 after the trace began ends its trace file with the diagnostic,
// every line carrying the process id.
TEST(TraceDestination, ATraceFileEndsWithTheReasonTheRunEnded) {
  GatewayRun run({.host_url = "http://127.0.0.1:1"});
  const auto file = run.dir().path() / "trace.log";
  run.env()["SMSOTP_TRACE"] = file.string();
  const RunResult r = run.run({"+15550100", "one", "too many"});
  ASSERT_EQ(r.status, 101);
  const std::string trace = file_text(file);
  EXPECT_TRUE(std::regex_search(
      trace, std::regex("^\\[[0-9]+\\] +[0-9]+ ms \\* smsotp .*; started "
                        "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:.]+Z, process [0-9]+\n")))
      << trace;
  EXPECT_TRUE(std::regex_search(trace, std::regex("^(\\[[0-9]+\\] +[0-9]+ ms [*<>].*\n)+$")))
      << trace;
  EXPECT_TRUE(std::regex_search(trace, std::regex("\\* expected a mobile number and at most one "
                                                  "message text, got 3 arguments; nothing was "
                                                  "sent\n.*\\* note: run with `SMSOTP_BACKTRACE=1` "
                                                  "to print a backtrace\n$")))
      << trace;
}

}  // namespace
}  // namespace smsotp::testing

// How the command line and the number prompt decide what reaches the gateway.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "support/gateway_run.h"
#include "support/scripted_server.h"

namespace smsotp::testing {
namespace {

std::string body_json(const std::string& recipient, const std::string& text) {
  return R"({"MessageData":{"Message":")" + text + R"(","Destinations":[{"Recipient":")" +
         recipient + R"("}]}})";
}

std::string body_of(const std::string& request) {
  return request.substr(request.find("\r\n\r\n") + 4);
}

// A well-behaved gateway and a program set up to send to it.
struct Gateway {
  ScriptedServer server{http_reply("200 OK")};
  GatewayRun run{{.host_url = "http://127.0.0.1:" + std::to_string(server.port())}};

  std::string sent_body() const {
    const auto requests = server.requests();
    return requests.size() == 1 ? body_of(requests[0])
                                : "<" + std::to_string(requests.size()) + " requests>";
  }
};

const std::regex kCodeText("From Acme, your OTP Code is: [1-9][0-9]{5}");

TEST(RunModes, PromptedNumberIsTrimmedOfWhiteSpaceOnly) {
  struct Case {
    std::optional<std::string> input;  // nullopt: standard input not open at all
    std::string recipient;
  };
  const Case cases[] = {
      {"  5550100 \r\n", "5550100"},
      {"\xE3\x80\x80+1 555 0100\xC2\xA0\n", "+1 555 0100"},
      {"5550100", "5550100"},  // no line end before the end of input
      {"", ""},
      {std::nullopt, ""},
  };
  for (const Case& c : cases) {
    Gateway fresh;
    const auto r = fresh.run.run({}, c.input);
    ASSERT_EQ(r.status, 0) << r.err;
    std::smatch code;
    ASSERT_TRUE(std::regex_search(r.out, code, kCodeText)) << r.out;
    EXPECT_EQ(r.out, "Please enter the mobile number: \nSuccessfully sent " + c.recipient +
                         " the message: " + code.str() + "\n");
    EXPECT_EQ(fresh.sent_body(), body_json(c.recipient, code.str()));
  }
}

TEST(RunModes, ArgumentsAreSentUnchanged) {
  struct Case {
    std::vector<std::string> args;
    std::string recipient;
    std::optional<std::string> text;  // nullopt: the code text
  };
  const Case cases[] = {
      {{" +15550100 "}, " +15550100 ", std::nullopt},
      {{"+15550100", ""}, "+15550100", ""},
      {{"+15550100", " Hi \"there\" "}, "+15550100", R"( Hi \"there\" )"},
  };
  for (const Case& c : cases) {
    Gateway fresh;
    const auto r = fresh.run.run(c.args, "not read\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("Please enter"), std::string::npos) << r.out;
    const std::string body = fresh.sent_body();
    if (c.text) {
      EXPECT_EQ(body, body_json(c.recipient, *c.text));
    } else {
      std::smatch code;
      ASSERT_TRUE(std::regex_search(body, code, kCodeText)) << body;
      EXPECT_EQ(body, body_json(c.recipient, code.str()));
    }
  }
}

// An unquoted number with blanks makes three or more arguments: nothing is sent, and the
// configuration's lines still come first, as before a bad argument.
TEST(RunModes, ArgumentCountsWithoutAModeSendNothing) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"+1", "555", "0100"}, {"a", "b", "c", "d"}}) {
    Gateway gateway;
    gateway.run.dir().write("smsotp.ini", "[Config]\nAuth=x\nHostURL=http://127.0.0.1:" +
                                              std::to_string(gateway.server.port()) + "\n");
    const auto r = gateway.run.run(args, "+15550100\n");
    EXPECT_EQ(r.status, 101) << r.err;
    EXPECT_EQ(r.out, "CompanyName not found\n");
    EXPECT_NE(r.err.find("expected a mobile number and at most one message text, got " +
                         std::to_string(args.size()) + " arguments; nothing was sent\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(gateway.server.connections(), 0u);
  }
}

// The usage and the version need no configuration and reach no gateway.
TEST(RunModes, HelpAndVersionAnswerBeforeAnythingElse) {
  for (const bool with_ini : {true, false}) {
    for (const std::vector<std::string>& words : {std::vector<std::string>{"--help"},
                                                  {"-h"},
                                                  {"/?"},
                                                  {"--version"},
                                                  {"-V"},
                                                  {"--help", "foo"},
                                                  {"+15550100", "--version"},
                                                  {"--bogus", "-h"}}) {
      const std::string word = words.back() == "foo" ? words.front() : words.back();
      Gateway gateway;
      if (!with_ini) std::filesystem::remove(gateway.run.dir().path() / "smsotp.ini");
      gateway.run.env()["SMSOTP_WORKER_THREADS"] = "0";  // not even the runtime is built
      const auto r = gateway.run.run(words, "+15550100\n");
      EXPECT_EQ(r.status, 0) << word << r.err;
      EXPECT_EQ(r.err, "") << word;
      if (word == "--version" || word == "-V") {
        EXPECT_TRUE(std::regex_match(r.out, std::regex("smsotp [0-9]+\\.[0-9]+\\.[0-9]+\n"
                                                       "TLS library: OpenSSL [^\n]+\n"
                                                       "Unicode \\(IDNA\\): [0-9]+\\.[0-9]+\n")))
            << r.out;
      } else {
        EXPECT_TRUE(r.out.starts_with("Usage: smsotp [OPTION]... MOBILE-NUMBER")) << word << r.out;
        for (const char* named :
             {"CompanyName", "SMSOTP_TIMEOUT", "SMSOTP_TRACE", "SMSOTP_DRY_RUN", "SMSOTP_CONFIG",
              "SMSOTP_BACKTRACE", "SSLKEYLOGFILE", "SSL_CERT_FILE", "SSL_CERT_DIR", "NO_PROXY",
              "REQUEST_METHOD", "--dry-run", "--timeout=SECONDS", "--fail", "--json", "101"}) {
          EXPECT_NE(r.out.find(named), std::string::npos) << named;
        }
      }
      EXPECT_EQ(gateway.server.connections(), 0u) << word;
    }
  }
}

// Options stand anywhere before a lone "--" and are never sent; what only looks like one (a
// mistyped option) stops the run before anything is sent.
TEST(RunModes, OptionsAreNeverSentAsTheNumberOrTheText) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::optional<std::string> sent;  // the body's recipient and text; nullopt: nothing sent
    std::string out;                  // what standard output begins with
  };
  const std::string code_text = "<code text>";
  const Case cases[] = {
      {{"--bogus", "+15550100"}, 101, std::nullopt, ""},
      {{"+15550100", "-x"}, 101, std::nullopt, ""},
      {{"+15550100", "--dry-run"}, 0, std::nullopt, "Dry run: reached http://127.0.0.1:"},
      {{"-n", "-t", "5", "+15550100", "Hi"}, 0, std::nullopt, "Dry run: reached "},
      {{"--", "+15550100", "--text"}, 0, body_json("+15550100", "--text"), "Successfully sent"},
      {{"--timeout=30", "+15550100"}, 0, code_text, "Successfully sent +15550100 "},
      {{"+15550100", "-v"}, 0, code_text, "Successfully sent +15550100 "},
      {{"+15550100", "-50% today"}, 0, body_json("+15550100", "-50% today"), "Successfully"},
      {{"+15550100", "-"}, 0, body_json("+15550100", "-"), "Successfully sent"},
  };
  for (const Case& c : cases) {
    const std::string shown = c.args.front() + " " + c.args.back();
    Gateway gateway;
    const auto r = gateway.run.run(c.args, "not read\n");
    EXPECT_EQ(r.status, c.status) << shown << '\n' << r.err;
    EXPECT_TRUE(r.out.starts_with(c.out)) << shown << '\n' << r.out;
    if (!c.sent) {
      // A dry run connects, and closes without a byte written.
      for (const std::string& request : gateway.server.requests()) EXPECT_EQ(request, "") << shown;
    } else if (*c.sent == code_text) {
      std::smatch code;
      ASSERT_TRUE(std::regex_search(r.out, code, kCodeText)) << shown << r.out;
      EXPECT_EQ(gateway.sent_body(), body_json("+15550100", code.str())) << shown;
    } else {
      EXPECT_EQ(gateway.sent_body(), *c.sent) << shown;
    }
    if (c.status == 101) {
      EXPECT_EQ(gateway.server.connections(), 0u) << shown;
      EXPECT_NE(r.err.find("nothing was sent"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("smsotp -- +15550100 \"--text\""), std::string::npos) << r.err;
    }
    if (c.args.back() == "-v") {
      EXPECT_NE(r.err.find("* Route to http://127.0.0.1:"), std::string::npos) << r.err;
    }
  }
}

// --config and SMSOTP_CONFIG name a file anywhere, read as smsotp.ini in the working folder is;
// the option wins over the variable. A file that is not there is reported as given.
TEST(RunModes, ConfigurationFromAnotherFolder) {
  Gateway gateway;
  const auto folder = gateway.run.dir().path() / "etc";
  std::filesystem::create_directory(folder);
  std::filesystem::rename(gateway.run.dir().path() / "smsotp.ini", folder / "chosen.ini");
  const std::string chosen = (folder / "chosen.ini").string();

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--config=" + chosen, "+15550100"},
        {"+15550100", "-c", "etc/chosen.ini"},
        {"--config", chosen, "+15550100"}}) {
    const auto before = gateway.server.requests().size();
    const auto r = gateway.run.run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("Successfully sent +15550100 ")) << r.out;
    EXPECT_EQ(gateway.server.requests().size(), before + 1);
  }

  gateway.run.env()["SMSOTP_CONFIG"] = "etc/missing.ini";
  auto r = gateway.run.run({"+15550100"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Cannot locate the ini file etc/missing.ini - Exiting program.\n");
  r = gateway.run.run({"-c", "etc/chosen.ini", "+15550100"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("Successfully sent")) << r.out;

  gateway.run.env()["SMSOTP_CONFIG"] = chosen;
  gateway.run.env()["SMSOTP_TRACE"] = "1";
  r = gateway.run.run({"+15550100"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("* Configuration file: " + chosen + "\n"), std::string::npos) << r.err;
  // Without the variable and the option, the working folder has no smsotp.ini.
  gateway.run.env().erase("SMSOTP_CONFIG");
  gateway.run.env().erase("SMSOTP_TRACE");
  r = gateway.run.run({"+15550100"});
  EXPECT_EQ(r.out, "Cannot locate the ini file smsotp.ini - Exiting program.\n");
}

TEST(RunModes, EveryRunDrawsAFreshSixDigitCode) {
  Gateway gateway;
  std::set<std::string> codes;
  for (int i = 0; i < 5; ++i) {
    const auto r = gateway.run.run({"+15550100"});
    std::smatch code;
    ASSERT_TRUE(std::regex_search(r.out, code, kCodeText)) << r.out;
    codes.insert(code.str());
  }
  EXPECT_GT(codes.size(), 1u);
}

// A credential that no header value may hold stops the run before any connection; a tab and
// non-ASCII letters are sent as they are.
TEST(RunModes, CredentialIsCheckedBeforeAnyConnection) {
  struct Case {
    std::string auth;  // as written in the INI file (escapes apply)
    int status;
    std::string sent;
  };
  const Case cases[] = {
      {"abc\\x007F", 101, ""},
      {"abc\\x0001", 101, ""},
      {"\"a\\tb\xC3\xA9\"", 0, "authorization: Basic a\tb\xC3\xA9\r\n"},
  };
  for (const Case& c : cases) {
    Gateway gateway;
    gateway.run.dir().write(
        "smsotp.ini",
        smsotp_ini({.host_url = "http://127.0.0.1:" + std::to_string(gateway.server.port()) + "/",
                    .auth = c.auth}));
    const auto r = gateway.run.run();
    EXPECT_EQ(r.status, c.status) << c.auth << r.err;
    if (c.sent.empty()) {
      EXPECT_EQ(gateway.server.connections(), 0u) << c.auth;
      EXPECT_EQ(r.out, "") << c.auth;
      EXPECT_EQ(r.err.find("abc"), std::string::npos) << "the credential must not be shown";
    } else {
      ASSERT_EQ(gateway.server.requests().size(), 1u);
      EXPECT_NE(gateway.server.requests()[0].find(c.sent), std::string::npos)
          << gateway.server.requests()[0];
    }
  }
}

}  // namespace
}  // namespace smsotp::testing

// The Windows build's smsotp.exe under Wine against servers on loopback: the configuration
// file's name, the request against the Linux build's, trust from the prefix's certificate
// store, the registry's proxy and what reaches pipes.
#include <gtest/gtest.h>
#include <openssl/tls1.h>

#include <filesystem>

#include "support/gateway_run.h"
#include "support/scripted_server.h"
#include "support/silent_listener.h"
#include "support/wine_prefix.h"

namespace smsotp::testing {
namespace {

class WindowsProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = windows_run_unavailable(); !why.empty()) GTEST_SKIP() << why;
  }
};

std::string url(const std::string& scheme, const std::string& host, const ScriptedServer& s) {
  return scheme + "://" + host + ":" + std::to_string(s.port());
}

const std::string kGreeting =
    "Gr\xC3\xBC\xC3\x9F"
    "e \xE2\x9C\x93";

TEST_F(WindowsProgram, LooksForTheIniFileNamedAfterItselfInTheCurrentFolder) {
  for (const std::string name : {"smsotp.exe", "send.tool.exe"}) {
    GatewayRun run(wine_launcher(name));
    const auto r = run.run({"+15550100"});
    const std::string ini = name.substr(0, name.size() - 4) + ".ini";
    EXPECT_EQ(r.out, "Cannot locate the ini file " + ini + " - Exiting program.\n") << r.err;
    EXPECT_EQ(r.status, 0);
  }
}

TEST_F(WindowsProgram, SendsTheLinuxBuildsBytesAndPipesCarryNoCarriageReturn) {
  ScriptedServer server(http_reply("200 OK"));
  const GatewaySettings settings{.host_url = url("http", "127.0.0.1", server)};
  GatewayRun windows(settings, wine_launcher());
  GatewayRun linux_run(settings);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"+15550100", kGreeting},
                                               std::vector<std::string>{"+15550100", ""}}) {
    const auto w = windows.run(args);
    EXPECT_EQ(w.out, "Successfully sent +15550100 the message: " + args[1] + "\n") << w.err;
    EXPECT_EQ(w.status, 0);
    EXPECT_EQ(linux_run.run(args).status, 0);
  }
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0], requests[1]);
  EXPECT_EQ(requests[2], requests[3]);
  EXPECT_NE(requests[0].find("\"Message\":\"" + kGreeting + "\""), std::string::npos)
      << requests[0];
}

TEST_F(WindowsProgram, OneTimeCodeOverTlsTrustedThroughTheCertificateStore) {
  const TrustedRoot root(shared_ca());
  ScriptedServer server(http_reply("200 OK"), TlsOptions{shared_server_identity()});
  GatewayRun run(GatewaySettings{.host_url = url("https", "localhost", server)}, wine_launcher());
  const auto r = run.run({"+15550100"});
  EXPECT_TRUE(
      r.out.starts_with("Successfully sent +15550100 the message: From Acme, your OTP "
                        "Code is: "))
      << r.out << r.err;
  EXPECT_EQ(r.status, 0);

  // The same request as the Linux build's, the code aside.
  GatewayRun linux_run({.host_url = url("https", "localhost", server)});
  linux_run.trust(shared_ca());
  EXPECT_EQ(linux_run.run({"+15550100", "Hello"}).status, 0);
  EXPECT_EQ(run.run({"+15550100", "Hello"}).status, 0);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1], requests[2]);
}

TEST_F(WindowsProgram, UntrustedExpiredOrMisnamedServersFailBeforeAnyRequest) {
  const TrustedRoot root(shared_ca());
  const TestCa stranger("some other CA");
  const std::pair<const char*, KeyPair> servers[] = {
      {"untrusted", stranger.issue()},
      {"expired", shared_ca().issue({.not_before = std::chrono::hours(-48),
                                     .not_after = std::chrono::hours(-24)})},
      {"wrong name", shared_ca().issue({.dns_names = {"other.test"}, .ip_addresses = {}})},
  };
  for (const auto& [what, identity] : servers) {
    ScriptedServer server(http_reply("200 OK"), TlsOptions{identity});
    GatewayRun run(GatewaySettings{.host_url = url("https", "localhost", server)}, wine_launcher());
    const auto r = run.run();
    EXPECT_EQ(r.status, 1) << what;
    EXPECT_TRUE(r.out.starts_with("Error sending request: ")) << what << ": " << r.out;
    EXPECT_NE(r.out.find("(os error -21467"), std::string::npos) << what << ": " << r.out;
    EXPECT_TRUE(r.err.starts_with("Error: ")) << what << ": " << r.err;
    // SChannel checks the chain after the handshake, so the server may see a connection, but
    // never a byte of the request.
    for (const auto& request : server.requests()) EXPECT_EQ(request, "") << what;
  }
}

// A gateway may ask to renegotiate (a TLS 1.2 HelloRequest), as one does for a path that wants a
// client certificate, and then waits for the client's new hello before it answers. The Linux
// build goes through with it. Wine's SChannel cannot: after DecryptMessage has returned
// SEC_I_RENEGOTIATE, InitializeSecurityContext given no input asks for more input instead of
// making the new ClientHello, so nothing goes out and the run ends only when the server gives up.
// That the stream asks for the hello at once, and checks the new handshake's certificate, is
// shown against a fake SChannel in tests/gateway/tls/schannel/stream_test.cpp.
TEST_F(WindowsProgram, RenegotiationThatWineCannotMakeEndsWhenTheServerGivesUp) {
  const TrustedRoot root(shared_ca());
  const struct {
    const char* when;
    bool before;  // right after the handshake, before the request is sent
    bool after;   // once the request is in
  } cases[] = {
      {"before the request", true, false},
      {"after the request", false, true},
      {"before and after", true, true},
  };
  for (const auto& c : cases) {
    ScriptedServer server(
        [&](std::size_t) {
          return Reply{.bytes = http_reply("200 OK"),
                       .renegotiate_before_request = c.before,
                       .renegotiate_after_request = c.after};
        },
        TlsOptions{shared_server_identity(), TLS1_2_VERSION, TLS1_2_VERSION});
    const GatewaySettings settings{.host_url = url("https", "localhost", server)};
    GatewayRun linux_run(settings);
    linux_run.trust(shared_ca());
    EXPECT_EQ(linux_run.run().out, "Successfully sent +15550100 the message: Hello\n") << c.when;
    const std::size_t made = std::size_t{c.before} + std::size_t{c.after};
    EXPECT_EQ(server.renegotiations(), made) << c.when;

    const auto r = GatewayRun(settings, wine_launcher()).run();
    EXPECT_FALSE(r.timed_out) << c.when;
    EXPECT_EQ(r.out, "Error sending request: error sending request for url (" + settings.host_url +
                         "/sms/send): connection closed before message completed\n")
        << c.when << ": " << r.err;
    EXPECT_EQ(r.status, 1) << c.when;
    EXPECT_EQ(server.renegotiations(), made) << c.when;
  }
}

TEST_F(WindowsProgram, RegistryProxyServesWhenNoVariableIsSet) {
  ScriptedServer registry_proxy(
      [](std::size_t) { return Reply{"HTTP/1.1 200 Connection established\r\n\r\n"}; });
  ScriptedServer variable_proxy(
      [](std::size_t) { return Reply{"HTTP/1.1 200 Connection established\r\n\r\n"}; });
  const RegistryProxy registry(1, "127.0.0.1:" + std::to_string(registry_proxy.port()));

  // The tunnel is all that matters here: the proxies close after their answer.
  GatewayRun through_registry(GatewaySettings{.host_url = "https://localhost:9"}, wine_launcher());
  EXPECT_EQ(through_registry.run().status, 1);
  ASSERT_EQ(registry_proxy.requests().size(), 1u);
  EXPECT_TRUE(registry_proxy.requests()[0].starts_with(
      "CONNECT localhost:9 HTTP/1.1\r\nHost: localhost:9\r\n"))
      << registry_proxy.requests()[0];

  GatewayRun through_variable(GatewaySettings{.host_url = "https://localhost:9"}, wine_launcher());
  through_variable.env()["http_proxy"] =
      "http://127.0.0.1:" + std::to_string(variable_proxy.port());
  EXPECT_EQ(through_variable.run().status, 1);
  EXPECT_EQ(registry_proxy.requests().size(), 1u);
  EXPECT_EQ(variable_proxy.requests().size(), 0u);  // an http entry only; https goes direct

  // An http gateway is reached through the registry's proxy in absolute form.
  ScriptedServer http_proxy(http_reply("200 OK"));
  const RegistryProxy http_registry(1, "127.0.0.1:" + std::to_string(http_proxy.port()));
  GatewayRun absolute(GatewaySettings{.host_url = "http://127.0.0.1:9"}, wine_launcher());
  const auto r = absolute.run();
  EXPECT_EQ(r.out, "Successfully sent +15550100 the message: Hello\n") << r.err;
  ASSERT_EQ(http_proxy.requests().size(), 1u);
  EXPECT_TRUE(http_proxy.requests()[0].starts_with("POST http://127.0.0.1:9/sms/send HTTP/1.1\r\n"))
      << http_proxy.requests()[0];
}

// The Internet Options bypass list goes with the registry's proxy: a listed gateway goes direct.
TEST_F(WindowsProgram, RegistryBypassListSendsListedHostsDirect) {
  ScriptedServer gateway(http_reply("200 OK"));
  ScriptedServer proxy(http_reply("200 OK"));
  RegistryProxy registry(1, "127.0.0.1:" + std::to_string(proxy.port()));
  struct Case {
    std::string list;
    std::string host;
    bool direct;
  };
  const Case cases[] = {
      {"other.example;127.0.0.1", "127.0.0.1", true},
      {"127.0.0.*", "127.0.0.1", true},
      {"<local>", "localhost", true},
      {"*.example;<local>", "127.0.0.1", false},
  };
  for (const Case& c : cases) {
    registry.set_override(c.list);
    const std::size_t direct_before = gateway.requests().size();
    const std::size_t proxied_before = proxy.requests().size();
    GatewayRun run(GatewaySettings{.host_url = url("http", c.host, gateway)}, wine_launcher());
    const auto r = run.run();
    EXPECT_EQ(r.out, "Successfully sent +15550100 the message: Hello\n") << c.list << r.err;
    EXPECT_EQ(gateway.requests().size() - direct_before, c.direct ? 1u : 0u) << c.list;
    EXPECT_EQ(proxy.requests().size() - proxied_before, c.direct ? 0u : 1u) << c.list;
  }
}

TEST_F(WindowsProgram, HelpAndVersionNeedNoConfiguration) {
  for (const std::string word : {"--help", "/?", "--version"}) {
    GatewayRun run(wine_launcher());
    const auto r = run.run({word});
    EXPECT_EQ(r.status, 0) << word << r.err;
    EXPECT_TRUE(r.out.starts_with(word == "--version" ? "smsotp " : "Usage: smsotp ")) << r.out;
    if (word == "--version") {
      EXPECT_NE(r.out.find("\nTLS library: SChannel\n"), std::string::npos) << r.out;
    }
  }
}

// The options as on Linux: a mistyped one sends nothing, "--" lets a text begin with "-", and
// --config takes a path in either spelling of the separator.
TEST_F(WindowsProgram, OptionsAreTakenAndNeverSent) {
  ScriptedServer server(http_reply("200 OK"));
  GatewayRun run(GatewaySettings{.host_url = url("http", "127.0.0.1", server)}, wine_launcher());
  auto r = run.run({"--bogus", "+15550100"});
  EXPECT_EQ(r.status, 101);
  EXPECT_NE(r.err.find("unknown option \"--bogus\"; nothing was sent"), std::string::npos) << r.err;
  EXPECT_EQ(server.connections(), 0u);

  r = run.run({"--fail", "--", "+15550100", "--text"});
  EXPECT_EQ(r.out, "Successfully sent +15550100 the message: --text\n") << r.err;

  r = run.run({"+15550100", "Hello", "-n"});
  EXPECT_TRUE(r.out.starts_with("Dry run: reached http://127.0.0.1:")) << r.out << r.err;

  std::filesystem::create_directory(run.dir().path() / "etc");
  std::filesystem::rename(run.dir().path() / "smsotp.ini", run.dir().path() / "etc" / "a.ini");
  for (const std::string path : {"etc\\a.ini", "etc/a.ini"}) {
    r = run.run({"-c", path, "+15550100", "Hi"});
    EXPECT_EQ(r.out, "Successfully sent +15550100 the message: Hi\n") << path << r.err;
  }
  r = run.run({"--config=etc\\none.ini", "+15550100"});
  EXPECT_EQ(r.out, "Cannot locate the ini file etc\\none.ini - Exiting program.\n") << r.err;
  EXPECT_EQ(r.status, 0);
}

// --fail's statuses and --json's object are the Linux build's, a refusal's body included.
TEST_F(WindowsProgram, FailAndJsonSayWhetherTheMessageWent) {
  ScriptedServer refusing(http_reply("401 Unauthorized", {"content-type: application/json"},
                                     "{\"error\":\"expired\"}"));
  GatewayRun run(GatewaySettings{.host_url = url("http", "127.0.0.1", refusing)}, wine_launcher());
  auto r = run.run({"+15550100", "Hello"});
  EXPECT_EQ(r.out, "Failed to send 401 Unauthorized\n") << r.err;
  EXPECT_EQ(r.status, 0);
  r = run.run({"--fail", "+15550100", "Hello"});
  EXPECT_EQ(r.status, 2) << r.err;
  r = run.run({"--json", "--fail", "+15550100", "Hello"});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.out.find("{\"outcome\":\"refused\",\"exit_status\":2,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"body_json\":{\"error\":\"expired\"}"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;

  GatewayRun missing(wine_launcher());
  EXPECT_EQ(missing.run({"+15550100"}).status, 0);
  EXPECT_EQ(missing.run({"--fail", "+15550100"}).status, 101);
}

TEST_F(WindowsProgram, TimeLimitEndsARunThatGetsNoAnswer) {
  const SilentListener silent;
  GatewayRun run(GatewaySettings{.host_url = "https://127.0.0.1:" + std::to_string(silent.port())},
                 wine_launcher());
  run.env()["SMSOTP_TIMEOUT"] = "1";
  const auto r = run.run({"+15550100", "Hello"}, std::nullopt, std::chrono::seconds(30));
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "Error sending request: error sending request for url (https://127.0.0.1:" +
                       std::to_string(silent.port()) + "/sms/send): operation timed out\n");
  EXPECT_TRUE(r.err.ends_with(", source: TimedOut }\n")) << r.err;
}

}  // namespace
}  // namespace smsotp::testing

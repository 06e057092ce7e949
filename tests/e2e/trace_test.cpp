// SMSOTP_TRACE on the built program: what a trace shows and never shows, the route lines, and
// what it shows of a head that fails to parse. Where the trace goes is in
// trace_destination_test.cpp; the trace of a send to the sandbox, against its golden file, and the
// dry run against the sandbox are in tests/e2e/sandbox/trace_golden_test.cpp.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "support/gateway_run.h"
#include "support/scripted_server.h"

namespace smsotp::testing {
namespace {

constexpr const char* kAuth = "QXV0aFNlY3JldA";
constexpr const char* kUrlPassword = "urlpw-secret";
constexpr const char* kRedirectPassword = "redirpw-secret";
constexpr const char* kProxyPassword = "proxy-secret";
constexpr const char* kBrokenPassword = "p#/?w";
constexpr const char* kProxyBasic = "dXNlcjpwcm94eS1zZWNyZXQ=";  // user:proxy-secret

std::string url_of(std::string_view scheme, std::string_view host, std::uint16_t port,
                   std::string_view credentials = {}) {
  return std::string(scheme) + "://" + std::string(credentials) + (credentials.empty() ? "" : "@") +
         std::string(host) + ":" + std::to_string(port);
}

struct Traced {
  RunResult run;
  std::string trace;
};

// Runs once with the trace in a file of the run's folder and once without; a trace must not
// change what the run prints or returns.
Traced run_traced(GatewayRun& run) {
  const RunResult plain = run.run();
  const auto file = run.dir().path() / "trace.log";
  run.env()["SMSOTP_TRACE"] = file.string();
  Traced traced{run.run(), file_text(file)};
  run.env().erase("SMSOTP_TRACE");
  EXPECT_EQ(traced.run.out, plain.out);
  EXPECT_EQ(traced.run.status, plain.status);
  return traced;
}

TEST(Trace, NoPathShowsASecret) {
  const TestCa& ca = shared_ca();
  const TlsOptions tls{shared_server_identity()};
  ScriptedServer ok(http_reply("200 OK"), tls);
  ScriptedServer refusing(http_reply("401 Unauthorized", {"content-type: application/json"},
                                     std::string("{\"reason\":\"bad credential ") + kAuth + "\"}"),
                          tls);
  ScriptedServer closing(std::string(), tls);
  ScriptedServer redirect_target(http_reply("200 OK"), tls);
  ScriptedServer redirecting(
      http_reply("307 Temporary Redirect", {"location: " +
                                            url_of("https", "127.0.0.1", redirect_target.port(),
                                                   std::string("user:") + kRedirectPassword) +
                                            "/next"}),
      tls);
  ScriptedServer http_proxy(http_reply("200 OK"));
  ScriptedServer refusing_proxy("HTTP/1.1 403 Forbidden\r\ncontent-length: 0\r\n\r\n");
  ScriptedServer echoing(
      http_reply("401 Unauthorized", {}, std::string("{\"you sent\":\"Basic ") + kAuth + "\"}"));
  const std::string proxy_credentials = std::string("user:") + kProxyPassword;

  const struct {
    const char* what;
    std::string host_url;
    std::map<std::string, std::string> env;
    std::string shown;  // a line fragment the trace must hold
  } cases[] = {
      {"success",
       url_of("https", "localhost", ok.port(), std::string("user:") + kUrlPassword),
       {},
       "< HTTP/1.1 200 OK"},
      {"refusal with a body",
       url_of("https", "localhost", refusing.port()),
       {},
       "< {\"reason\":\"bad credential ***\"}"},
      {"dead gateway",
       url_of("https", "127.0.0.1", 1),
       {},
       "Connect to the gateway at 127.0.0.1:1 failed"},
      {"closed early",
       url_of("https", "localhost", closing.port()),
       {},
       "connection closed before message completed"},
      {"redirect with a credential",
       url_of("https", "localhost", redirecting.port()),
       {},
       "Dropped authorization"},
      {"http proxy with a password",
       "http://gateway.test:8080",
       {{"HTTP_PROXY", url_of("http", "127.0.0.1", http_proxy.port(), proxy_credentials)}},
       "> proxy-authorization: Basic ***"},
      {"gateway echoing the credential",
       url_of("http", "127.0.0.1", echoing.port()),
       {},
       "< {\"you sent\":\"Basic ***\"}"},
      {"password that breaks the URL",
       "https://user:" + std::string(kBrokenPassword) + "@localhost:1/",
       {},
       "* Request URL: https://user:***@localhost:1/"},
      {"tunnel refused",
       "https://gateway.test:8443",
       {{"HTTPS_PROXY", url_of("http", "127.0.0.1", refusing_proxy.port(), proxy_credentials)}},
       "< HTTP/1.1 403 Forbidden"},
  };
  for (const auto& c : cases) {
    GatewayRun run({.host_url = c.host_url, .auth = kAuth});
    run.trust(ca);
    for (const auto& [name, value] : c.env) run.env()[name] = value;
    const Traced traced = run_traced(run);
    EXPECT_NE(traced.trace.find(c.shown), std::string::npos) << c.what << "\n" << traced.trace;
    EXPECT_NE(traced.trace.find("* Outcome: "), std::string::npos) << c.what;
    for (const char* secret :
         {kAuth, kUrlPassword, kRedirectPassword, kProxyPassword, kProxyBasic, kBrokenPassword}) {
      EXPECT_EQ(traced.trace.find(secret), std::string::npos)
          << c.what << " shows " << secret << "\n"
          << traced.trace;
    }
  }
}

// What follows the final head is read for the trace only once the outcome is settled: a body
// that comes late, in pieces or never cannot change what the run prints, returns or sends, with
// or without a time limit.
TEST(Trace, ChangesNothingWhateverTheBodyDoes) {
  using namespace std::chrono_literals;
  const TestCa& ca = shared_ca();
  const TlsOptions tls{shared_server_identity()};
  ScriptedServer withheld(
      [](std::size_t) {
        Reply r;
        r.paced = {{300ms, "HTTP/1.1 200 OK\r\ncontent-length: 100\r\n\r\n"}};
        r.hold = 5s;
        return r;
      },
      tls);
  ScriptedServer late_reason(
      [](std::size_t) {
        Reply r;
        r.bytes =
            "HTTP/1.1 401 Unauthorized\r\ncontent-type: application/json\r\n"
            "content-length: 20\r\n\r\n";
        r.paced = {{200ms, "{\"reason\":\"expired\"}"}};
        return r;
      },
      tls);
  ScriptedServer chunked(
      "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n", tls);
  const struct {
    const char* what;
    const ScriptedServer& server;
    std::string out;
    std::vector<std::string> shown;  // fragments of the trace
  } cases[] = {
      {"body withheld after a 200 head",
       withheld,
       "Successfully sent +15550100 the message: Hello\n",
       {"< HTTP/1.1 200 OK", "* Response body not complete after "}},
      {"the reason in a second segment",
       late_reason,
       "Failed to send 401 Unauthorized\n",
       {"< HTTP/1.1 401 Unauthorized", "< {\"reason\":\"expired\"}",
        "* Response body: 20 bytes shown, none left unread of 20"}},
      {"chunked",
       chunked,
       "Successfully sent +15550100 the message: Hello\n",
       {"< abcde", "* Response body: 5 bytes shown, the whole body"}},
  };
  for (const auto& c : cases) {
    for (const char* limit : {"", "3"}) {
      const std::string what = std::string(c.what) + (*limit ? ", limit 3 s" : "");
      GatewayRun run({.host_url = url_of("https", "localhost", c.server.port())});
      run.trust(ca);
      if (*limit) run.env()["SMSOTP_TIMEOUT"] = limit;
      const Traced traced = run_traced(run);
      EXPECT_EQ(traced.run.out, c.out) << what << "\n" << traced.trace;
      for (const std::string& fragment : c.shown) {
        EXPECT_NE(traced.trace.find(fragment), std::string::npos)
            << what << ": " << fragment << "\n"
            << traced.trace;
      }
      const auto requests = c.server.requests();
      ASSERT_GE(requests.size(), 2u) << what;
      EXPECT_EQ(requests[requests.size() - 1], requests[requests.size() - 2]) << what;
    }
  }
}

TEST(Trace, RouteLinesNameTheSettingThatChoseTheRoute) {
  ScriptedServer proxy("HTTP/1.1 407 Proxy Authentication Required\r\n\r\n");
  const std::string proxy_url = url_of("http", "127.0.0.1", proxy.port());
  const std::string https_gateway = "https://gateway.test:8443";
  const struct {
    const char* what;
    std::string host_url;
    std::map<std::string, std::string> env;
    std::vector<std::string> lines;  // fragments of trace lines, each on its own line
  } cases[] = {
      {"HTTPS_PROXY",
       https_gateway,
       {{"HTTPS_PROXY", proxy_url}},
       {"* Proxy: HTTPS_PROXY gives the https proxy " + proxy_url,
        "through the proxy " + proxy_url + ", set by HTTPS_PROXY",
        "* Connecting to the proxy at 127.0.0.1:"}},
      {"https_proxy", https_gateway, {{"https_proxy", proxy_url}}, {"set by https_proxy"}},
      {"ALL_PROXY", https_gateway, {{"ALL_PROXY", proxy_url}}, {"set by ALL_PROXY"}},
      {"all_proxy", https_gateway, {{"all_proxy", proxy_url}}, {"set by all_proxy"}},
      {"HTTP_PROXY",
       "http://gateway.test:8080",
       {{"HTTP_PROXY", proxy_url}},
       {"set by HTTP_PROXY"}},
      {"http_proxy",
       "http://gateway.test:8080",
       {{"http_proxy", proxy_url}},
       {"set by http_proxy"}},
      {"socks5 skipped",
       https_gateway,
       {{"HTTPS_PROXY", "socks5://127.0.0.1:1080"}, {"https_proxy", proxy_url}},
       {"* Proxy: HTTPS_PROXY=\"socks5://127.0.0.1:1080\" skipped: the scheme \"socks5\" is not "
        "supported",
        "set by https_proxy"}},
      {"REQUEST_METHOD",
       "http://127.0.0.1:1",
       {{"HTTP_PROXY", proxy_url}, {"REQUEST_METHOD", "GET"}},
       {"* Proxy: HTTP_PROXY and http_proxy skipped: REQUEST_METHOD is set",
        ": direct, no proxy is set for http"}},
      {"NO_PROXY match",
       "https://localhost:1",
       {{"HTTPS_PROXY", proxy_url}, {"NO_PROXY", "example.com, localhost"}},
       {"* Bypass list from NO_PROXY: 2 entries",
        ": direct, NO_PROXY entry \"localhost\" matches localhost",
        "* Connecting to the gateway at "}},
      {"IPv6 proxy",
       https_gateway,
       {{"HTTPS_PROXY", "http://[::1]:9"}},
       {"* Proxy: HTTPS_PROXY gives the https proxy http://[::1]:9\n",
        "through the proxy http://[::1]:9, set by HTTPS_PROXY\n"}},
      {"NO_PROXY in another case",
       "https://localhost:1",
       {{"HTTPS_PROXY", proxy_url}, {"NO_PROXY", "LOCALHOST"}},
       {"* Bypass list from NO_PROXY: 1 entry, \"LOCALHOST\"\n",
        ", set by HTTPS_PROXY; NO_PROXY holds \"LOCALHOST\", none of which matches localhost "
        "(\"LOCALHOST\" would but for its case"}},
      {"no_proxy network",
       "https://127.0.0.1:1",
       {{"HTTPS_PROXY", proxy_url}, {"no_proxy", "127.0.0.0/8"}},
       {": direct, no_proxy a network entry holding 127.0.0.1 matches 127.0.0.1"}},
  };
  for (const auto& c : cases) {
    GatewayRun run({.host_url = c.host_url});
    for (const auto& [name, value] : c.env) run.env()[name] = value;
    run.env()["SMSOTP_TRACE"] = "1";
    const RunResult r = run.run();
    for (const std::string& line : c.lines) {
      EXPECT_NE(r.err.find(line), std::string::npos) << c.what << ": " << line << "\n" << r.err;
    }
  }
}

TEST(Trace, FileIsAppendedToAndKeptPrivate) {
  GatewayRun run({.host_url = "http://127.0.0.1:1"});
  const auto file = run.dir().path() / "trace.log";
  run.env()["SMSOTP_TRACE"] = file.string();
  EXPECT_EQ(run.run().status, 1);
  EXPECT_EQ(run.run().status, 1);
  const std::string text = file_text(file);
  std::size_t banners = 0;
  for (std::size_t at = 0; (at = text.find("* smsotp ", at)) != std::string::npos; ++at) ++banners;
  EXPECT_EQ(banners, 2u) << text;
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);
}

// An Auth of one character is masked as the credential it is, and nowhere else.
TEST(Trace, AShortAuthLeavesTheTraceReadable) {
  ScriptedServer echoing(http_reply("200 OK", {"content-type: application/json"},
                                    "{\"you sent\":\"Basic 1\",\"Recipient\":\"+15550100\"}"));
  GatewayRun run({.host_url = url_of("http", "127.0.0.1", echoing.port()), .auth = "1"});
  const Traced traced = run_traced(run);
  for (const char* line :
       {"> authorization: Basic ***\n", "< HTTP/1.1 200 OK\n", "> content-length: 78\n",
        "< {\"you sent\":\"Basic ***\",\"Recipient\":\"+15550100\"}\n"}) {
    EXPECT_NE(traced.trace.find(line), std::string::npos) << line << "\n" << traced.trace;
  }
}

TEST(Trace, HeadThatFailsIsShownUpToTheLineThatFailed) {
  const struct {
    const char* what;
    std::string head;
    std::string cause;   // of a gateway's head, after "... for url (...): "
    std::string tunnel;  // of a proxy's reply to CONNECT, after "error trying to connect: "
    std::string shown;   // a trace line, escaped
    std::string why;     // after "not understood: "
  } cases[] = {
      {"control byte in a header value",
       "HTTP/1.1 401 Unauthorized\r\nX-Evil: \x1b[1;31mred\r\n\r\n", "invalid HTTP header parsed",
       "unsuccessful tunnel", "< X-Evil: \\x1B[1;31mred",
       "line 2, a control byte in a header value"},
      {"control byte in the reason phrase", "HTTP/1.1 401 Unauth\x1borized\r\n\r\n",
       "invalid HTTP header parsed", "unsuccessful tunnel", "< HTTP/1.1 401 Unauth\\x1Borized",
       "line 1, a control byte in the reason phrase"},
      {"header line without a colon", "HTTP/1.1 401 Unauthorized\r\nX-Evil red\r\n\r\n",
       "invalid HTTP header parsed", "unsuccessful tunnel", "< X-Evil red",
       "line 2, a header line without a colon"},
      {"bare LF after a header", "HTTP/1.1 401 Unauthorized\r\nX-Evil: red\nX-Next: y\r\n\r\n",
       "invalid HTTP header parsed", "unsuccessful tunnel", "< X-Evil: red",
       "line 2, a bare LF line end"},
      // A tunnel waits for the CR LF CR LF that never comes.
      {"bare LF everywhere", "HTTP/1.1 200 OK\nX-Evil: red\n\n", "invalid HTTP header parsed",
       "unexpected eof while tunneling", "< HTTP/1.1 200 OK", "line 1, a bare LF line end"},
      {"obs-fold after the status line", "HTTP/1.1 401 Unauthorized\r\n \x1b[1mfolded\r\n\r\n",
       "invalid HTTP header parsed", "unsuccessful tunnel", "<  \\x1B[1mfolded",
       "line 2, an obs-fold (a line that starts with a blank) after the status line"},
      {"cut by end of stream", "HTTP/1.1 200 OK\r\nX-Evil: re",
       "connection closed before message completed", "unexpected eof while tunneling",
       "< X-Evil: re", "line 2, cut by end of stream"},
      {"over the size limit", "HTTP/1.1 200 OK\r\nX-Fill: " + std::string(70'000, 'y') + "\r\n\r\n",
       "message head is too large", "proxy headers too long for tunnel", "< X-Fill: yyyyyyyy",
       "line 2, over the size limit of "},
      // A fold that continues a header is taken: the head is only cut short.
      {"obs-fold after a header", "HTTP/1.1 200 OK\r\nX: a\r\n b\r\n",
       "connection closed before message completed", "unexpected eof while tunneling", "<  b",
       "line 4, cut by end of stream"},
  };
  const TestCa& ca = shared_ca();
  const TlsOptions tls{shared_server_identity()};
  for (const auto& c : cases) {
    const auto reply = [&](std::size_t) { return Reply{c.head}; };
    ScriptedServer plain(reply), secure(reply, tls), proxy(reply);
    const struct {
      const char* transport;
      std::string host_url;
      std::string subject;
      std::string text;  // after "for url (<host_url>/sms/send): "
    } runs[] = {
        {"HTTP", url_of("http", "127.0.0.1", plain.port()), "Response head", c.cause},
        {"TLS", url_of("https", "localhost", secure.port()), "Response head", c.cause},
        {"CONNECT", "https://gateway.test:8443", "Proxy reply",
         "error trying to connect: " + c.tunnel},
    };
    for (const auto& r : runs) {
      GatewayRun run({.host_url = r.host_url});
      run.trust(ca);
      if (std::string_view(r.transport) == "CONNECT") {
        run.env()["HTTPS_PROXY"] = url_of("http", "127.0.0.1", proxy.port());
      }
      const Traced traced = run_traced(run);
      const std::string context =
          std::string(c.what) + " over " + r.transport + "\n" + traced.trace;
      EXPECT_EQ(traced.run.out, "Error sending request: error sending request for url (" +
                                    r.host_url + "/sms/send): " + r.text + "\n")
          << context;
      EXPECT_EQ(traced.run.status, 1) << context;
      EXPECT_NE(traced.trace.find(" ms " + c.shown), std::string::npos) << context;
      EXPECT_EQ(traced.trace.find('\x1b'), std::string::npos) << context;
      EXPECT_NE(traced.trace.find("* " + r.subject + " not understood: " + c.why),
                std::string::npos)
          << context;
      // At most 8 KiB of a head, a few hundred bytes of other lines.
      EXPECT_LT(traced.trace.size(), 12'000u) << c.what << " over " << r.transport;
    }
  }
}

}  // namespace
}  // namespace smsotp::testing

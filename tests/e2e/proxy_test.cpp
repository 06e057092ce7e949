// The built program through proxies on loopback: scripted ones for the exact bytes and every
// tunnel failure, and tinyproxy as a real peer in front of a TLS gateway.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>
#include <thread>

#include "support/child_process.h"
#include "support/gateway_run.h"
#include "support/scripted_server.h"

namespace smsotp::testing {
namespace {

std::string loopback_url(std::string_view scheme, std::uint16_t port,
                         std::string_view credentials = {}) {
  return std::string(scheme) + "://" + std::string(credentials) + (credentials.empty() ? "" : "@") +
         "127.0.0.1:" + std::to_string(port);
}

// A loopback port bound by this process without listening: connections to it are refused, and
// no server that a test starts later can be handed it.
class ClosedPort {
 public:
  ClosedPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool ok = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (!ok) {
      if (fd_ >= 0) ::close(fd_);
      throw std::runtime_error("no free loopback port");
    }
    port_ = ntohs(address.sin_port);
  }
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;
  ~ClosedPort() { ::close(fd_); }

  std::uint16_t port() const { return port_; }

 private:
  int fd_;
  std::uint16_t port_ = 0;
};

// A free loopback port for a server started in another process.
std::uint16_t free_port() {
  return ClosedPort().port();
}

bool accepts_connections(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// tinyproxy in the foreground on a free loopback port, with its own configuration file.
class TinyProxy {
 public:
  // `basic_auth`: "user password", or empty for an open proxy.
  explicit TinyProxy(const std::string& basic_auth = {}) : port_(free_port()) {
    std::string config = "Port " + std::to_string(port_) +
                         "\nListen 127.0.0.1\nTimeout 30\nMaxClients 4\nLogLevel Info\n"
                         "LogFile \"" +
                         (dir_.path() / "tinyproxy.log").string() + "\"\n";
    if (!basic_auth.empty()) config += "BasicAuth " + basic_auth + "\n";
    const std::string config_path = dir_.write("tinyproxy.conf", config).string();
    process_.emplace(ChildLaunch{.argv = {"tinyproxy", "-d", "-c", config_path}});
    // Start-up, not a time limit on the behaviour under test.
    for (int attempt = 0; attempt < 500 && !accepts_connections(port_); ++attempt) {
      if (process_->wait_until(std::chrono::steady_clock::now())) {
        throw std::runtime_error("tinyproxy exited");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  TinyProxy(const TinyProxy&) = delete;
  TinyProxy& operator=(const TinyProxy&) = delete;

  std::string url(std::string_view credentials = {}) const {
    return loopback_url("http", port_, credentials);
  }

 private:
  TempDir dir_;
  std::uint16_t port_;
  std::optional<ChildProcess> process_;
};

constexpr std::string_view unreachable_gateway = "https://gateway.test:8443";
constexpr std::string_view failure_line =
    "Error sending request: error sending request for url (https://gateway.test:8443/sms/send): "
    "error trying to connect: ";

TEST(ProxyRun, ConnectCarriesTheCredentialsAndA407IsReported) {
  ScriptedServer proxy("HTTP/1.1 407 Proxy Authentication Required\r\n\r\n");
  GatewayRun run({.host_url = std::string(unreachable_gateway)});
  run.env()["HTTPS_PROXY"] = loopback_url("http", proxy.port(), "us%65r:p%40ss");
  const auto r = run.run();
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, std::string(failure_line) + "proxy authentication required\n");
  EXPECT_EQ(proxy.requests(),
            std::vector<std::string>{"CONNECT gateway.test:8443 HTTP/1.1\r\n"
                                     "Host: gateway.test:8443\r\n"
                                     "Proxy-Authorization: Basic dXNlcjpwQHNz\r\n\r\n"});
  for (const std::string_view secret : {"p@ss", "p%40ss", "dXNlcjpwQHNz"}) {
    EXPECT_EQ(r.out.find(secret), std::string::npos) << secret;
    EXPECT_EQ(r.err.find(secret), std::string::npos) << secret;
  }
}

TEST(ProxyRun, EachTunnelFailureEndsTheRunWithItsText) {
  const std::pair<std::string, std::string_view> cases[] = {
      {"HTTP/1.1 407 Proxy Authentication Required\r\ncontent-length: 0\r\n\r\n",
       "proxy authentication required"},
      {"HTTP/1.1 403 Forbidden\r\n\r\n", "unsuccessful tunnel"},
      {"HTTP/1.0 407 Proxy Authentication Required\r\n\r\n", "unsuccessful tunnel"},
      {"HTTP/1.1 200 OK\r\nX: " + std::string(8192, 'a'), "proxy headers too long for tunnel"},
      {"", "unexpected eof while tunneling"},
  };
  for (const auto& [reply, text] : cases) {
    ScriptedServer proxy(reply);
    GatewayRun run({.host_url = std::string(unreachable_gateway)});
    run.env()["HTTPS_PROXY"] = loopback_url("http", proxy.port());
    const auto r = run.run();
    EXPECT_EQ(r.status, 1) << text;
    EXPECT_EQ(r.out, std::string(failure_line) + std::string(text) + "\n");
    EXPECT_NE(r.err.find("Tunnel(\"" + std::string(text) + "\")"), std::string::npos) << r.err;
  }
}

TEST(ProxyRun, VariablesPickTheProxyInTheirOrder) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;  // "A" and "B" stand for the two proxies' URLs
    int reached;                             // 0: neither, 1: A, 2: B
  };
  const Case cases[] = {
      {"HTTPS_PROXY", {{"HTTPS_PROXY", "A"}}, 1},
      {"ALL_PROXY over HTTPS_PROXY", {{"HTTPS_PROXY", "A"}, {"ALL_PROXY", "B"}}, 2},
      {"https_proxy after a socks5 HTTPS_PROXY",
       {{"HTTPS_PROXY", "socks5://127.0.0.1:1"}, {"https_proxy", "B"}},
       2},
      {"REQUEST_METHOD leaves HTTPS_PROXY", {{"REQUEST_METHOD", ""}, {"HTTPS_PROXY", "A"}}, 1},
      {"HTTP_PROXY is not for https", {{"HTTP_PROXY", "A"}}, 0},
      {"NO_PROXY *", {{"HTTPS_PROXY", "A"}, {"NO_PROXY", "*"}}, 0},
      {"no_proxy network", {{"HTTPS_PROXY", "A"}, {"no_proxy", "127.0.0.0/8"}}, 0},
      {"NO_PROXY of another host", {{"HTTPS_PROXY", "A"}, {"NO_PROXY", "localhost"}}, 1},
  };
  const ClosedPort closed;
  const std::string gateway = loopback_url("https", closed.port());
  for (const auto& c : cases) {
    ScriptedServer a("HTTP/1.1 403 Forbidden\r\n\r\n"), b("HTTP/1.1 403 Forbidden\r\n\r\n");
    GatewayRun run({.host_url = gateway});
    for (const auto& [name, value] : c.env) {
      run.env()[name] = value == "A"   ? loopback_url("http", a.port())
                        : value == "B" ? loopback_url("http", b.port())
                                       : value;
    }
    const auto r = run.run();
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(a.requests().size(), c.reached == 1 ? 1u : 0u) << c.what;
    EXPECT_EQ(b.requests().size(), c.reached == 2 ? 1u : 0u) << c.what;
    const std::string_view expected =
        c.reached == 0 ? "tcp connect error: Connection refused" : "unsuccessful tunnel";
    EXPECT_NE(r.out.find(expected), std::string::npos) << c.what << ": " << r.out;
  }
}

TEST(ProxyRun, HttpGatewayThroughAProxyGetsTheAbsoluteForm) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string_view authorization;  // the proxy-authorization line, or empty for none
  };
  ScriptedServer proxy(http_reply("200 OK"));
  const Case cases[] = {
      {{{"HTTP_PROXY", loopback_url("http", proxy.port())}}, ""},
      {{{"http_proxy", loopback_url("http", proxy.port(), "user:secret")}},
       "\r\nproxy-authorization: Basic dXNlcjpzZWNyZXQ=\r\n"},
      {{{"ALL_PROXY", loopback_url("http", proxy.port())}, {"REQUEST_METHOD", "GET"}}, ""},
  };
  for (const auto& c : cases) {
    GatewayRun run({.host_url = "http://gateway.test:8080"});
    for (const auto& [name, value] : c.env) run.env()[name] = value;
    const auto r = run.run();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "Successfully sent +15550100 the message: Hello\n") << r.err;
    ASSERT_FALSE(proxy.requests().empty());
    const std::string request = proxy.requests().back();
    EXPECT_TRUE(request.starts_with("POST http://gateway.test:8080/sms/send HTTP/1.1\r\n"))
        << request;
    const std::string expected =
        c.authorization.empty() ? "proxy-authorization" : std::string(c.authorization);
    EXPECT_EQ(request.find(expected) != std::string::npos, !c.authorization.empty()) << request;
  }
}

TEST(ProxyRun, UserInformationNeverReachesTheAbsoluteForm) {
  const std::string body =
      R"({"MessageData":{"Message":"Hello","Destinations":[{"Recipient":"+15550100"}]}})";
  const auto request = [&](std::string_view line, std::string_view extra) {
    return std::string(line) +
           " HTTP/1.1\r\ncontent-type: application/json; encoding='utf-8'\r\n"
           "accept: application/json; encoding='utf-8'\r\nauthorization: Basic dXNlcjpwYXNz\r\n" +
           std::string(extra) + "host: gateway.test:8080\r\ncontent-length: 78\r\n\r\n" + body;
  };
  const struct {
    std::string host_url;
    std::vector<std::string> replies;
    std::vector<std::string> expected;
  } cases[] = {
      // A user name that is not UTF-8 once decoded stays in the URL, so only the target drops it.
      {"http://%FF:secret@gateway.test:8080",
       {http_reply("200 OK")},
       {request("POST http://gateway.test:8080/sms/send", "")}},
      {"http://gateway.test:8080",
       {http_reply("307 Temporary Redirect", {"location: http://u:secret@gateway.test:8080/next"}),
        http_reply("200 OK")},
       {request("POST http://gateway.test:8080/sms/send", ""),
        request("POST http://gateway.test:8080/next",
                "referer: http://gateway.test:8080/sms/send\r\n")}},
  };
  for (const auto& c : cases) {
    ScriptedServer proxy([&](std::size_t i) { return Reply{c.replies.at(i)}; });
    GatewayRun run({.host_url = c.host_url});
    run.env()["HTTP_PROXY"] = loopback_url("http", proxy.port());
    const auto r = run.run();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(proxy.requests(), c.expected) << c.host_url;
  }
}

TEST(ProxyRun, RequestMethodSendsHttpDirect) {
  ScriptedServer proxy(http_reply("200 OK")), gateway(http_reply("200 OK"));
  GatewayRun run({.host_url = loopback_url("http", gateway.port())});
  run.env()["REQUEST_METHOD"] = "POST";
  run.env()["HTTP_PROXY"] = loopback_url("http", proxy.port());
  EXPECT_EQ(run.run().status, 0);
  EXPECT_TRUE(proxy.requests().empty());
  ASSERT_EQ(gateway.requests().size(), 1u);
  EXPECT_TRUE(gateway.requests()[0].starts_with("POST /sms/send HTTP/1.1\r\n"));
}

class ThroughTinyproxy : public ::testing::Test {
 protected:
  const TestCa& ca_ = shared_ca();
  const KeyPair& identity_ = shared_server_identity();
};

TEST_F(ThroughTinyproxy, OneTimeCodeReachesTheHttpsGatewayThroughConnect) {
  const TinyProxy open_proxy;
  const TinyProxy auth_proxy("user secret");
  const std::pair<std::string, std::string> routes[] = {
      {"HTTPS_PROXY", open_proxy.url()},
      {"https_proxy", auth_proxy.url("user:secret")},
      {"ALL_PROXY", open_proxy.url()},
  };
  for (const auto& [variable, proxy] : routes) {
    ScriptedServer gateway(http_reply("200 OK"), TlsOptions{identity_});
    GatewayRun run({.host_url = loopback_url("https", gateway.port())});
    run.trust(ca_);
    run.env()[variable] = proxy;
    const auto r = run.run({"+15550100"});
    EXPECT_EQ(r.status, 0) << variable << ": " << r.out << r.err;
    EXPECT_TRUE(
        r.out.starts_with("Successfully sent +15550100 the message: From Acme, your OTP "
                          "Code is: "))
        << r.out;
    ASSERT_EQ(gateway.requests().size(), 1u) << variable;
    EXPECT_TRUE(gateway.requests()[0].starts_with("POST /sms/send HTTP/1.1\r\n"));
  }
}

TEST_F(ThroughTinyproxy, CarriesPlainHttpWithAndWithoutBasicAuth) {
  const TinyProxy open_proxy;
  const TinyProxy auth_proxy("user secret");
  ScriptedServer gateway(http_reply("200 OK"));
  const struct {
    std::string proxy;
    std::string out;
  } cases[] = {
      {open_proxy.url(), "Successfully sent +15550100 the message: Hello\n"},
      {auth_proxy.url("user:secret"), "Successfully sent +15550100 the message: Hello\n"},
      {auth_proxy.url(), "Failed to send 407 Proxy Authentication Required\n"},
  };
  for (const auto& c : cases) {
    GatewayRun run({.host_url = loopback_url("http", gateway.port())});
    run.env()["HTTP_PROXY"] = c.proxy;
    const auto r = run.run();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  ASSERT_EQ(gateway.requests().size(), 2u);
  for (const auto& request : gateway.requests()) {
    EXPECT_TRUE(request.starts_with("POST /sms/send HTTP/1.1\r\n")) << request;
    EXPECT_NE(request.find("tinyproxy"), std::string::npos) << request;  // its Via header
  }
}

TEST_F(ThroughTinyproxy, RefusedTunnelIsATransportFailure) {
  const TinyProxy auth_proxy("user secret");
  ScriptedServer gateway(http_reply("200 OK"), TlsOptions{identity_});
  GatewayRun run({.host_url = loopback_url("https", gateway.port())});
  run.trust(ca_);
  run.env()["HTTPS_PROXY"] = auth_proxy.url("user:wrong");
  const auto r = run.run();
  EXPECT_EQ(r.status, 1);
  // tinyproxy answers an HTTP/1.0 407, which is not the HTTP/1.1 407 that names the cause.
  EXPECT_TRUE(r.out.ends_with("error trying to connect: unsuccessful tunnel\n")) << r.out;
  EXPECT_EQ(r.out.find("wrong"), std::string::npos);
  EXPECT_EQ(r.err.find("wrong"), std::string::npos);
  EXPECT_EQ(gateway.connections(), 0u);
}

// A proxy whose address has the https scheme is reached over TLS, verified like any server,
// and then spoken to exactly as a plain one: CONNECT for an https target, the absolute form for
// an http one.
TEST(ProxyRun, HttpsProxyIsReachedOverVerifiedTls) {
  const std::string connect_request =
      "CONNECT gateway.test:8443 HTTP/1.1\r\nHost: gateway.test:8443\r\n\r\n";
  {
    ScriptedServer proxy("HTTP/1.1 407 Proxy Authentication Required\r\n\r\n",
                         TlsOptions{shared_server_identity()});
    GatewayRun run({.host_url = std::string(unreachable_gateway)});
    run.trust(shared_ca());
    run.env()["HTTPS_PROXY"] = "https://localhost:" + std::to_string(proxy.port());
    const auto r = run.run();
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, std::string(failure_line) + "proxy authentication required\n");
    EXPECT_EQ(proxy.requests(), std::vector<std::string>{connect_request});
  }
  {
    ScriptedServer proxy(http_reply("200 OK"), TlsOptions{shared_server_identity()});
    GatewayRun run({.host_url = "http://gateway.test:8080"});
    run.trust(shared_ca());
    run.env()["HTTP_PROXY"] = "https://127.0.0.1:" + std::to_string(proxy.port());
    const auto r = run.run();
    EXPECT_EQ(r.out, "Successfully sent +15550100 the message: Hello\n") << r.err;
    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_TRUE(proxy.requests()[0].starts_with("POST http://gateway.test:8080/sms/send "));
  }
  {
    // Not trusted: the proxy's certificate fails the connection before any request.
    ScriptedServer proxy("HTTP/1.1 200 OK\r\n\r\n", TlsOptions{shared_server_identity()});
    GatewayRun run({.host_url = std::string(unreachable_gateway)});
    run.env()["HTTPS_PROXY"] = "https://localhost:" + std::to_string(proxy.port());
    const auto r = run.run();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("error trying to connect: certificate verify failed"), std::string::npos)
        << r.out;
    EXPECT_TRUE(proxy.requests().empty());
  }
}

}  // namespace
}  // namespace smsotp::testing

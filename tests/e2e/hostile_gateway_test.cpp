// Gateways that answer with what no gateway should: garbage, heads without end, informational
// heads without end, a connection cut mid-head, a TLS alert, odd redirect locations. The
// program always ends with the right line and status; only a silent gateway keeps it waiting.
#include <gtest/gtest.h>

#include "support/gateway_run.h"
#include "support/scripted_server.h"
#include "support/silent_listener.h"

namespace smsotp::testing {
namespace {

using namespace std::chrono_literals;

// Sent without end, as far as any run goes: far more than the program ever takes in.
constexpr std::size_t kEndless = 1'000'000;

const std::string kSuccess = "Successfully sent +15550100 the message: Hello\n";

struct HostileCase {
  std::string what;
  Reply reply;
  std::string cause;  // after "... for url (...): "
};

TEST(HostileGateway, BrokenAnswersEndTheRunAsTransportFailures) {
  const HostileCase cases[] = {
      {"binary garbage",
       {std::string("\x00\x01\x02\xFF garbage\r\n\r\n", 16)},
       "invalid HTTP version parsed"},
      {"two blanks before the code",
       {"HTTP/1.1  200 OK\r\n\r\n"},
       "invalid HTTP status-code parsed"},
      {"status line ended by CR alone",
       {"HTTP/1.1 200 OK\rx: y\r\n\r\n"},
       "invalid HTTP header parsed"},
      {"control byte in a header value",
       {"HTTP/1.1 200 OK\r\nx: a\x01z\r\n\r\n"},
       "invalid HTTP header parsed"},
      {"giant status line",
       {"HTTP/1.1 200 " + std::string(100'000, 'x') + "\r\n\r\n"},
       "message head is too large"},
      {"header lines without end",
       {"HTTP/1.1 200 OK\r\n", true, "x: y\r\n", kEndless},
       "message head is too large"},
      {"a line without end",
       {"HTTP/1.1 200 OK\r\nx: ", true, "y", kEndless},
       "message head is too large"},
      {"100 Continue without end",
       {"", true, "HTTP/1.1 100 Continue\r\n\r\n", kEndless},
       "message head is too large"},
      {"102 Processing with headers without end",
       {"", true, "HTTP/1.1 102 Processing\r\nx: " + std::string(1000, 'p') + "\r\n\r\n", kEndless},
       "message head is too large"},
      {"close mid-status line", {"HTTP/1.1 2"}, "connection closed before message completed"},
      {"close mid-head after a 100",
       {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nx: y"},
       "connection closed before message completed"},
      {"close before the request is read",
       {"", false},
       "connection closed before message completed"},
  };
  for (const auto& c : cases) {
    ScriptedServer server([&](std::size_t) { return c.reply; });
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port());
    GatewayRun run({.host_url = url});
    const auto r = run.run();
    EXPECT_FALSE(r.timed_out) << c.what;
    EXPECT_EQ(r.out, "Error sending request: error sending request for url (" + url +
                         "/sms/send): " + c.cause + "\n")
        << c.what;
    EXPECT_TRUE(r.err.starts_with("Error: ClientError { kind: Request, ")) << c.what << r.err;
    EXPECT_EQ(r.status, 1) << c.what;
  }
}

TEST(HostileGateway, TlsPeerThatBreaksTheHandshake) {
  const struct {
    std::string what;
    std::string bytes;
    std::string cause;
  } cases[] = {
      // A fatal handshake_failure alert in answer to the client's hello.
      {"alert", std::string("\x15\x03\x03\x00\x02\x02\x28", 7), "alert handshake failure"},
      {"plain HTTP on the TLS port", "HTTP/1.1 400 Bad Request\r\n\r\n", "wrong version number"},
      {"a handshake record cut short", std::string("\x16\x03\x03\x00\x40\x02\x00", 7),
       "unexpected end of file"},
  };
  for (const auto& c : cases) {
    ScriptedServer server([&](std::size_t) { return Reply{c.bytes, false}; });
    const std::string url = "https://localhost:" + std::to_string(server.port());
    GatewayRun run({.host_url = url});
    const auto r = run.run();
    EXPECT_TRUE(r.out.starts_with("Error sending request: error sending request for url (" + url +
                                  "/sms/send): error trying to connect: "))
        << c.what << ": " << r.out;
    EXPECT_NE(r.out.find(c.cause), std::string::npos) << c.what << ": " << r.out;
    EXPECT_EQ(r.status, 1) << c.what;
  }
}

TEST(HostileGateway, OddLocationBytes) {
  const struct {
    std::string location;
    std::string out;
    int status;
    std::string follow_up;  // the start of the second request, when there is one
  } cases[] = {
      {"\xFF\xFE/x", "Failed to send 302 Found\n", 0, ""},
      {"http://[::1", "Failed to send 302 Found\n", 0, ""},
      {"//127.0.0.1:99999/", "Failed to send 302 Found\n", 0, ""},
      {"", kSuccess, 0, "GET /sms/send HTTP/1.1\r\n"},  // the same URL again
      {"/next\tx y?a b#frag", kSuccess, 0, "GET /nextx%20y?a%20b HTTP/1.1\r\n"},
      {"/a/../../b/./c", kSuccess, 0, "GET /b/c HTTP/1.1\r\n"},
      {"\\\\127.0.0.1:1\\x", "", 1, ""},
  };
  for (const auto& c : cases) {
    ScriptedServer server([&](std::size_t i) {
      return Reply{i == 0 ? http_reply("302 Found", {"location: " + c.location})
                          : http_reply("200 OK")};
    });
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port());
    GatewayRun run({.host_url = url});
    const auto r = run.run();
    if (c.status == 1) {
      EXPECT_TRUE(
          r.out.starts_with("Error sending request: error sending request for url "
                            "(http://127.0.0.1:1/x): error trying to connect: "))
          << r.out;
    } else {
      EXPECT_EQ(r.out, c.out) << c.location;
    }
    EXPECT_EQ(r.status, c.status) << c.location;
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), c.follow_up.empty() ? 1u : 2u) << c.location;
    if (!c.follow_up.empty()) {
      EXPECT_TRUE(requests[1].starts_with(c.follow_up)) << requests[1];
    }
  }
}

TEST(HostileGateway, SilentGatewayKeepsTheRunWaiting) {
  const SilentListener listener;
  GatewayRun run({.host_url = "http://127.0.0.1:" + std::to_string(listener.port())});
  const auto r = run.run({"+15550100", "Hello"}, std::nullopt, 1500ms);
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace smsotp::testing

// The outcome of a run against a scripted plain-HTTP gateway: result lines, exit statuses and
// the exact bytes the gateway receives.
#include <gtest/gtest.h>

#include "support/gateway_run.h"
#include "support/scripted_server.h"

namespace smsotp::testing {
namespace {

std::string base_url(const ScriptedServer& server) {
  return "http://127.0.0.1:" + std::to_string(server.port());
}

TEST(ExchangeOutcome, GatewayReceivesExactlyTheRequestBytes) {
  ScriptedServer server(http_reply("200 OK"));
  GatewayRun run({.host_url = base_url(server)});
  const auto r = run.run();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ASSERT_EQ(server.requests().size(), 1u);
  const std::string body =
      R"({"MessageData":{"Message":"Hello","Destinations":[{"Recipient":"+15550100"}]}})";
  EXPECT_EQ(server.requests()[0],
            "POST /sms/send HTTP/1.1\r\n"
            "content-type: application/json; encoding='utf-8'\r\n"
            "accept: application/json; encoding='utf-8'\r\n"
            "authorization: Basic dXNlcjpwYXNz\r\n"
            "host: 127.0.0.1:" +
                std::to_string(server.port()) +
                "\r\n"
                "content-length: 78\r\n"
                "\r\n" +
                body);
}

TEST(ExchangeOutcome, UserInformationBecomesTheFirstHeaderAndQueryStays) {
  ScriptedServer server(http_reply("200 OK"));
  GatewayRun run({.host_url = "http://user:pw@127.0.0.1:" + std::to_string(server.port()),
                  .api_url = "/a/../send?x=1#frag"});
  ASSERT_EQ(run.run().status, 0);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(
      server.requests()[0].starts_with("POST /send?x=1 HTTP/1.1\r\n"
                                       "authorization: Basic dXNlcjpwYXNz\r\n"
                                       "content-type: "))
      << server.requests()[0];
}

struct StatusCase {
  std::string reply;
  std::string out;
};

TEST(ExchangeOutcome, FinalStatusDecidesTheResultLine) {
  const std::string success = "Successfully sent +15550100 the message: Hello\n";
  const StatusCase cases[] = {
      {http_reply("200 OK"), success},
      {http_reply("204 No Content"), success},
      {http_reply("299 Whatever"), success},
      {http_reply("401 Unauthorized"), "Failed to send 401 Unauthorized\n"},
      {http_reply("418 Teapot"), "Failed to send 418 I'm a teapot\n"},
      {http_reply("425 Too Early"), "Failed to send 425 <unknown status code>\n"},
      {http_reply("599 Custom"), "Failed to send 599 <unknown status code>\n"},
      {http_reply("300 Choices"), "Failed to send 300 Multiple Choices\n"},
      {http_reply("302 Found"), "Failed to send 302 Found\n"},  // no location
      {http_reply("101 Switching"), "Failed to send 101 Switching Protocols\n"},
      {http_reply("999 Max"), "Failed to send 999 <unknown status code>\n"},
      // Informational heads are skipped, 101 aside.
      {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\nx: y\r\n\r\n" +
           http_reply("199 Odd") + http_reply("503 Busy"),
       "Failed to send 503 Service Unavailable\n"},
      // The body is never waited for: the head alone decides.
      {"HTTP/1.1 200 OK\r\ncontent-length: 100000\r\n\r\npartial", success},
      {"HTTP/1.0 200 OK\r\n\r\n", success},
  };
  for (const auto& c : cases) {
    ScriptedServer server(c.reply);
    GatewayRun run({.host_url = base_url(server)});
    const auto r = run.run();
    EXPECT_EQ(r.out, c.out) << c.reply;
    EXPECT_EQ(r.err, "") << c.reply;
    EXPECT_EQ(r.status, 0) << c.reply;
  }
}

struct FailureCase {
  Reply reply;
  std::string cause;  // after "... for url (...): "
  std::string dump;   // in the "Error: " line
};

TEST(ExchangeOutcome, BrokenResponsesAreTransportFailuresOnBothStreams) {
  const FailureCase cases[] = {
      {{""}, "connection closed before message completed", "HttpError(IncompleteMessage)"},
      {{"HTTP/1.1 200 OK\r\ncontent-"},
       "connection closed before message completed",
       "HttpError(IncompleteMessage)"},
      {{"HTTP/1.1 100 Continue\r\n\r\n"},
       "connection closed before message completed",
       "HttpError(IncompleteMessage)"},
      {{"HTTP/1.1 099 Low\r\n\r\n"}, "invalid HTTP status-code parsed", "HttpError(Parse(Status))"},
      {{"HTTP/1.1 2x0 OK\r\n\r\n"}, "invalid HTTP status-code parsed", "HttpError(Parse(Status))"},
      {{"HTTP/1.1 1000 Big\r\n\r\n"},
       "invalid HTTP status-code parsed",
       "HttpError(Parse(Status))"},
      {{"HTTP/2.0 200 OK\r\n\r\n"}, "invalid HTTP version parsed", "HttpError(Parse(Version))"},
      {{"SMTP ready\r\n\r\n"}, "invalid HTTP version parsed", "HttpError(Parse(Version))"},
      {{"HTTP/1.1 200 OK\r\nno colon here\r\n\r\n"},
       "invalid HTTP header parsed",
       "HttpError(Parse(Header))"},
      {{"HTTP/1.1 200 OK\r\nx: " + std::string(70000, 'a') + "\r\n\r\n"},
       "message head is too large",
       "HttpError(Parse(TooLarge))"},
  };
  for (const auto& c : cases) {
    ScriptedServer server([&](std::size_t) { return c.reply; });
    GatewayRun run({.host_url = base_url(server)});
    const auto r = run.run();
    const std::string url = base_url(server) + "/sms/send";
    EXPECT_EQ(r.out, "Error sending request: error sending request for url (" + url +
                         "): " + c.cause + "\n")
        << c.reply.bytes.substr(0, 40);
    EXPECT_TRUE(
        r.err.starts_with("Error: ClientError { kind: Request, url: Url { scheme: "
                          "\"http\", cannot_be_a_base: false, username: \"\", password: "
                          "None, host: Some(Ipv4(127.0.0.1)), port: Some(" +
                          std::to_string(server.port()) + "), path: \"/sms/send\""))
        << r.err;
    EXPECT_TRUE(r.err.ends_with(", source: " + c.dump + " }\n")) << r.err;
    EXPECT_EQ(r.status, 1);
  }
}

TEST(ExchangeOutcome, RefusedConnectionNamesTheOsError) {
  std::uint16_t closed_port = 0;
  { closed_port = ScriptedServer(http_reply("200 OK")).port(); }
  GatewayRun run({.host_url = "http://127.0.0.1:" + std::to_string(closed_port)});
  const auto r = run.run();
  EXPECT_EQ(r.out, "Error sending request: error sending request for url (http://127.0.0.1:" +
                       std::to_string(closed_port) +
                       "/sms/send): error trying to connect: tcp connect error: Connection "
                       "refused (os error 111)\n");
  EXPECT_TRUE(r.err.ends_with(
      "source: HttpError(Connect, ConnectError(\"tcp connect error\", Os { code: 111, kind: "
      "ConnectionRefused, message: \"Connection refused\" })) }\n"))
      << r.err;
  EXPECT_EQ(r.status, 1);
}

TEST(ExchangeOutcome, PasswordKeptInTheUrlNeverShows) {
  std::uint16_t closed_port = 0;
  { closed_port = ScriptedServer(http_reply("200 OK")).port(); }
  const std::string port = std::to_string(closed_port);
  // A user name that is not UTF-8 once decoded keeps the user information in the URL.
  GatewayRun run({.host_url = "http://%FF:s3cret@127.0.0.1:" + port});
  const auto r = run.run();
  EXPECT_TRUE(
      r.out.starts_with("Error sending request: error sending request for url (http://"
                        "%FF:***@127.0.0.1:" +
                        port + "/sms/send): error trying to connect: "))
      << r.out;
  EXPECT_NE(r.err.find("username: \"%FF\", password: Some(\"***\")"), std::string::npos) << r.err;
  EXPECT_EQ((r.out + r.err).find("s3cret"), std::string::npos);
  EXPECT_EQ(r.status, 1);
}

TEST(ExchangeOutcome, UnresolvableNameIsDnsError) {
  // A label longer than DNS allows fails in the resolver itself, with no query sent.
  const std::string host = std::string(70, 'x') + ".test";
  GatewayRun run({.host_url = "http://" + host});
  const auto r = run.run();
  EXPECT_TRUE(r.out.starts_with("Error sending request: error sending request for url (http://" +
                                host + "/sms/send): error trying to connect: dns error: "))
      << r.out;
  EXPECT_NE(r.err.find("HttpError(Connect, ConnectError(\"dns error\", "), std::string::npos)
      << r.err;
  EXPECT_EQ(r.status, 1);
}

TEST(ExchangeOutcome, UnusableUrlFailsBeforeAnyConnection) {
  ScriptedServer server(http_reply("200 OK"));
  const std::string port = std::to_string(server.port());
  const struct {
    std::string host_url, api_url, out, err_tail;
  } cases[] = {
      {"", "", "builder error: relative URL without a base",
       "ClientError { kind: Builder, source: RelativeUrlWithoutBase }"},
      {"ftp://127.0.0.1:" + port, "/x",
       "builder error for url (ftp://127.0.0.1:" + port + "/x): URL scheme is not allowed",
       "source: BadScheme }"},
      {"mailto:", "someone", "builder error for url (mailto:someone): URL scheme is not allowed",
       "source: BadScheme }"},
  };
  for (const auto& c : cases) {
    GatewayRun run({.host_url = c.host_url, .api_url = c.api_url});
    const auto r = run.run();
    EXPECT_EQ(r.out, "Error sending request: " + c.out + "\n");
    EXPECT_TRUE(r.err.ends_with(c.err_tail + "\n")) << r.err;
    EXPECT_EQ(r.status, 1);
  }
  EXPECT_EQ(server.connections(), 0u);
}

TEST(ExchangeOutcome, PromptCloseWaitsOnlyAfterSuccess) {
  // The closing wait reads a line: a line that is not UTF-8 shows that it was read.
  const struct {
    std::string reply;
    int status;
  } cases[] = {{http_reply("200 OK"), 101}, {http_reply("401 Unauthorized"), 0}, {"", 1}};
  for (const auto& c : cases) {
    ScriptedServer server(c.reply);
    GatewayRun run({.host_url = base_url(server), .prompt_close = "True"});
    const auto r = run.run({"+15550100", "Hello"}, "\xFF\n");
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    if (c.status == 101) {
      EXPECT_NE(r.err.find("Failed to read line: stream did not contain valid UTF-8"),
                std::string::npos)
          << r.err;
    }
  }
  // Only the exact value "True" waits.
  for (const std::string other : {"true", "TRUE", "False", "Yes"}) {
    ScriptedServer server(http_reply("200 OK"));
    GatewayRun run({.host_url = base_url(server), .prompt_close = other});
    EXPECT_EQ(run.run({"+15550100", "Hello"}, "\xFF\n").status, 0) << other;
  }
  ScriptedServer server(http_reply("200 OK"));
  GatewayRun run({.host_url = base_url(server), .prompt_close = "True"});
  const auto r = run.run({"+15550100", "Hello"}, "\n");
  EXPECT_EQ(r.out, "Successfully sent +15550100 the message: Hello\n");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace smsotp::testing

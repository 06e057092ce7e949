#include "trace/trace.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "trace/masking.h"

namespace smsotp::trace {
namespace {

constexpr std::string_view kLong = "Forty-character-secret/0123456789abcdefg";
constexpr std::string_view kLongBase64 = "Rm9ydHktY2hhcmFjdGVyLXNlY3JldC8wMTIzNDU2Nzg5YWJjZGVmZw==";

// The run's secrets as the settings and the proxy settings register them: an Auth of 1, another
// of 3 characters, one of 40, and a proxy password (held percent-decoded) with "%", "@" and "/".
Secrets registered() {
  Secrets secrets;
  for (const std::string_view secret :
       {std::string_view("1"), std::string_view("a7Q"), kLong, std::string_view("pa%ss@w0rd/x")}) {
    secrets.add(secret);
  }
  return secrets;
}

TEST(TraceMasking, MasksCredentialsByStructureAndLongSecretsWherEverTheyStand) {
  const Secrets secrets = registered();
  const struct {
    std::string block;
    std::string shown;
    Cut cut = {};
  } cases[] = {
      // A short secret leaves the rest of the trace readable...
      {"HTTP/1.1 200 OK\r\ncontent-length: 108\r\n\r\n{\"Recipient\":\"+15550100\",\"id\":\"a7Q\"}",
       "HTTP/1.1 200 OK\r\ncontent-length: "
       "108\r\n\r\n{\"Recipient\":\"+15550100\",\"id\":\"a7Q\"}"},
      // ...and is masked where it stands as a credential: the header, a body that echoes it.
      {"POST / HTTP/1.1\r\nauthorization: Basic 1\r\n",
       "POST / HTTP/1.1\r\nauthorization: Basic ***\r\n"},
      {"{\"you sent\":\"Basic 1\",\"or\":\"basic a7Q\"}",
       "{\"you sent\":\"Basic ***\",\"or\":\"basic ***\"}"},
      {"Proxy-Authorization: Basic Zm9vOmJhcg==", "Proxy-Authorization: Basic ***"},
      {"authorization: Bearer abc", "authorization: Bearer ***"},
      // "Basic" and a credential of nobody's registering, decoding to user:password.
      {"{\"you sent\":\"Basic dXNlcjpwYXNzd29yZA==\"}", "{\"you sent\":\"Basic ***\"}"},
      {"Basic authentication failed", "Basic authentication failed"},
      // A long secret and its forms wherever they stand.
      {"{\"echo\":\"" + std::string(kLong) + "\",\"b64\":\"" + std::string(kLongBase64) + "\"}",
       "{\"echo\":\"***\",\"b64\":\"***\"}"},
      {"{\"p\":\"pa%25ss%40w0rd%2Fx\"}", "{\"p\":\"***\"}"},
      {"x=Forty-character-secret%2F0123456789abcdefg&y", "x=***&y"},
      // user:password@ with or without a scheme, the user kept.
      {"Proxy: HTTPS_PROXY gives http://user:pa%25ss%40w0rd%2Fx@proxy:3128",
       "Proxy: HTTPS_PROXY gives http://user:***@proxy:3128"},
      {"HTTPS_PROXY=user:pw@proxy:3128", "HTTPS_PROXY=user:***@proxy:3128"},
      {"location: http://a:b@c:d@gw/x http://e:f@h/",
       "location: http://a:***@gw/x http://e:***@h/"},
      {"https://user@gw.example/ and bob@example.com",
       "https://user@gw.example/ and bob@example.com"},
      // A password holding "#" is masked as a registered secret where the URL breaks.
      {"Request URL: https://user:" + std::string(kLong) + "#x@gw/api",
       "Request URL: https://user:***#x@gw/api"},
      // Cut edges: what could be the start or the end of a secret.
      {"{\"you sent\":\"Basic dXNlcjpwYXNzd29yZA=", "{\"you sent\":\"Basic ***", {.tail = true}},
      {"{\"echo\":\"Forty-character-se", "{\"echo\":\"***", {.tail = true}},
      {"{\"b64\":\"Rm9ydHktY2hhcmF", "{\"b64\":\"***", {.tail = true}},
      {"ret/0123456789abcdefg\"}", "***\"}", {.head = true}},
      {"HTTP/1.1 200 OK", "HTTP/1.1 200 OK", {.head = true, .tail = true}},
  };
  for (const auto& c : cases) EXPECT_EQ(masked(c.block, secrets, c.cut), c.shown) << c.block;
}

// Wherever a stream of echoes is cut, no 8 bytes of the long secret or its Base64 form show.
TEST(TraceMasking, NoPieceOfALongSecretSurvivesACut) {
  const Secrets secrets = registered();
  const std::string body = "{\"you sent\":\"Basic " + std::string(kLong) + "\",\"b64\":\"" +
                           std::string(kLongBase64) + "\",\"again\":\"" + std::string(kLong) +
                           "\"}";
  const auto shows_a_piece = [](const std::string& shown) {
    for (const std::string_view form : {kLong, kLongBase64}) {
      for (std::size_t at = 0; at + kLongSecret <= form.size(); ++at) {
        if (shown.find(form.substr(at, kLongSecret)) != std::string::npos) return true;
      }
    }
    return false;
  };
  for (std::size_t cut = 0; cut <= body.size(); ++cut) {
    const std::string front = masked(body.substr(0, cut), secrets, {.tail = true});
    const std::string back = masked(body.substr(cut), secrets, {.head = true});
    EXPECT_FALSE(shows_a_piece(front)) << front;
    EXPECT_FALSE(shows_a_piece(back)) << back;
  }
}

struct Collected final : TraceOutput {
  Collected(std::string& into, bool& refuse) : into(into), refuse(refuse) {}
  bool write(std::string_view lines) override {
    if (refuse) return false;
    into += lines;
    return true;
  }
  std::string& into;
  bool& refuse;
};

std::string without_times(const std::string& trace) {
  return std::regex_replace(trace, std::regex("^(\\[42\\] )? *[0-9]+ ms ", std::regex::multiline),
                            "");
}

TEST(Trace, OffFormatsNothing) {
  Trace trace;
  bool called = false;
  trace.note([&] {
    called = true;
    return std::string("x");
  });
  trace.add_secret("x");
  trace.close("end");
  EXPECT_FALSE(trace.on());
  EXPECT_FALSE(called);
}

TEST(Trace, MasksEachBlockWholeThenMarksAndEscapesEachLine) {
  std::string out;
  bool refuse = false;
  Trace trace(std::make_unique<Collected>(out, refuse), 42, false);
  trace.add_secret(kLong);
  trace.start("smsotp 1.0");
  trace.note("sent {} bytes to {}", 78, "gw");
  trace.sent("POST / HTTP/1.1\r\nauthorization: Basic abc\r\n\r\n");
  trace.received(std::string("body ") + std::string(kLong.substr(0, 30)) + "\n\x02\\x41",
                 {.tail = true});
  trace.received("tail", {.tail = true});
  EXPECT_TRUE(std::regex_search(
      out, std::regex("^ +[0-9]+ ms \\* smsotp 1\\.0; started "
                      "20[0-9]{2}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z, "
                      "process 42\n")))
      << out;
  const std::string expected =
      "* sent 78 bytes to gw\n"
      "> POST / HTTP/1.1\n"
      "> authorization: Basic ***\n"
      ">\n"
      "< body ***\n"
      "< \\x02\\\\x41\n"
      "< tail\n";
  EXPECT_EQ(without_times(out.substr(out.find('\n') + 1)), expected);
}

// A destination that cannot take lines loses them, and says how many when the trace closes; the
// reason the run ended is the last line, and nothing comes after it.
TEST(Trace, CloseCountsTheLostLinesAndEndsTheTrace) {
  std::string out;
  bool refuse = false;
  Trace trace(std::make_unique<Collected>(out, refuse), 42, true);
  trace.note("kept");
  refuse = true;
  trace.note("lost\nlost too");
  trace.received("lost as well");
  refuse = false;
  trace.close("thread 'main' stopped at x.cpp:1:2:\nwhy");
  trace.note("after the end");
  trace.close("again");
  EXPECT_EQ(without_times(out),
            "* kept\n"
            "* 3 trace lines were lost: their destination was not ready to take them without "
            "holding the run\n"
            "* thread 'main' stopped at x.cpp:1:2:\n"
            "* why\n");
  // The process id leads each line of a file, before the time (which a slow build may see pass).
  EXPECT_TRUE(std::regex_search(out, std::regex("^\\[42\\] +[0-9]+ ms \\* kept\n"))) << out;
}

}  // namespace
}  // namespace smsotp::trace

#include "trace/trace.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "trace/masking.h"

namespace smsotp::trace {
namespace {

struct Collected final : TraceOutput {
  explicit Collected(std::string& into) : into(into) {}
  void write(std::string_view lines) override { into += lines; }
  std::string& into;
};

TEST(TraceMasking, SecretsNeverShow) {
  const std::vector<std::string> secrets = {"dXNlcjpwYXNz", "s3cret"};
  const struct {
    const char* line;
    const char* shown;
  } cases[] = {
      {"authorization: Basic dXNlcjpwYXNz", "authorization: Basic ***"},
      {"Proxy-Authorization: Basic Zm9vOmJhcg==", "Proxy-Authorization: Basic ***"},
      {"authorization: Bearer abc", "authorization: Bearer ***"},
      {"authorization:", "authorization: ***"},
      {"Request URL: https://user:pa%40ss@gw.example/api",
       "Request URL: https://user:***@gw.example/api"},
      {"location: http://a:b@c:d@gw/x http://e:f@h/",
       "location: http://a:***@gw/x http://e:***@h/"},
      {"https://user@gw.example/ keeps its user", "https://user@gw.example/ keeps its user"},
      {"{\"echo\":\"dXNlcjpwYXNz\",\"p\":\"s3cret\"}", "{\"echo\":\"***\",\"p\":\"***\"}"},
      {"no secret here", "no secret here"},
  };
  for (const auto& c : cases) EXPECT_EQ(masked(c.line, secrets), c.shown) << c.line;
}

TEST(TraceMasking, EscapesWhatCannotBeShown) {
  EXPECT_EQ(escaped("a\tb\x01\x7f\\"), "a\tb\\x01\\x7F\\");
  EXPECT_EQ(escaped("Grüße"), "Grüße");
  EXPECT_EQ(escaped("\xFF\xC3\xBC"), "\\xFF\\xC3\\xBC");
}

TEST(Trace, OffFormatsNothing) {
  Trace trace;
  bool called = false;
  trace.note([&] {
    called = true;
    return std::string("x");
  });
  trace.add_secret("x");
  EXPECT_FALSE(trace.on());
  EXPECT_FALSE(called);
}

TEST(Trace, MarksEachLineAndMasksEveryPath) {
  std::string out;
  Trace trace(std::make_unique<Collected>(out));
  trace.add_secret("pw");
  trace.add_secret("longer-pw");
  trace.note("did pw");
  trace.sent("POST / HTTP/1.1\r\nauthorization: Basic abc\r\n\r\n");
  trace.received("body longer-pw\n\x02");
  const std::string expected =
      "* did ***\n"
      "> POST / HTTP/1.1\n"
      "> authorization: Basic ***\n"
      ">\n"
      "< body ***\n"
      "< \\x02\n";
  EXPECT_EQ(std::regex_replace(out, std::regex("^ *[0-9]+ ms ", std::regex::multiline), ""),
            expected);
  EXPECT_TRUE(std::regex_search(out, std::regex("^    0 ms \\* did")));
}

}  // namespace
}  // namespace smsotp::trace

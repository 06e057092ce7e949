#include "gateway/response_head.h"

#include <gtest/gtest.h>

#include "gateway/failure_texts.h"

namespace smsotp::gateway {
namespace {

// The reader's answer once all of `bytes` has arrived in pieces of `piece` bytes and the peer
// has closed.
HeadResult read_all(std::string_view bytes, std::size_t piece) {
  ResponseHeadReader reader;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    if (auto result = reader.feed(bytes.substr(at, piece))) return *result;
  }
  return reader.finish();
}

std::string describe(const HeadResult& r) {
  if (!r) return one_line_text(Cause{r.error()});
  const FinalHead& head = *r;
  return std::to_string(head.status) + (head.location ? " -> " + *head.location : "");
}

TEST(ResponseHead, StatusHeadersAndFaults) {
  const struct {
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\n\r\n", "200"},
      {"HTTP/1.0 204 No Content\r\nx: y\r\n\r\nbody", "204"},
      {"HTTP/1.1 999 \r\n\r\n", "999"},
      {"HTTP/1.1 200\r\n\r\n", "200"},
      {"HTTP/1.1 100\r\n\r\nHTTP/1.1 302\r\nlocation: /x\r\n\r\n", "302 -> /x"},
      {"HTTP/1.1 099\r\n\r\n", "invalid HTTP status-code parsed"},
      {"HTTP/1.1 101 Switching\r\nupgrade: x\r\n\r\n", "101"},
      {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 P\r\n\r\nHTTP/1.1 199 X\r\n\r\n"
       "HTTP/1.1 401 No\r\n\r\n",
       "401"},
      {"HTTP/1.1 302 Found\r\nLocation: /a b\r\nlocation: /second\r\n\r\n", "302 -> /a b"},
      {"HTTP/1.1 200 OK\r\ncontent-length: 99999999999\r\n\r\n", "200"},
      {"HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\nzz", "200"},
      {"", "connection closed before message completed"},
      {"HTTP/1.1 200 OK\r\n", "connection closed before message completed"},
      {"HTTP/1.1 100 Continue\r\n\r\n", "connection closed before message completed"},
      {"HTTP/1.1 000 Zero\r\n\r\n", "invalid HTTP status-code parsed"},
      {"HTTP/1.1 099 Low\r\n\r\n", "invalid HTTP status-code parsed"},
      {"HTTP/1.1 20 OK\r\n\r\n", "invalid HTTP status-code parsed"},
      {"HTTP/1.1 2000 OK\r\n\r\n", "invalid HTTP status-code parsed"},
      {"HTTP/1.2 200 OK\r\n\r\n", "invalid HTTP version parsed"},
      {"HTTP/2 200\r\n\r\n", "invalid HTTP version parsed"},
      {"ICY 200 OK\r\n\r\n", "invalid HTTP version parsed"},
      {"HTTP/1.1 200 OK\r\nbad header\r\n\r\n", "invalid HTTP header parsed"},
      {"HTTP/1.1 200 OK\r\nx y: 1\r\n\r\n", "invalid HTTP header parsed"},
      {"HTTP/1.1 200 OK\r\ncontent-length: 1\r\ncontent-length: 2\r\n\r\n",
       "invalid HTTP header parsed"},
      {"HTTP/1.1 200 OK\r\nx: " + std::string(ResponseHeadReader::kHeadLimit, 'a') + "\r\n\r\n",
       "message head is too large"},
  };
  for (const auto& c : cases) {
    // The answer must not depend on how the bytes were cut up on the way.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, c.bytes.size() + 1}) {
      EXPECT_EQ(describe(read_all(c.bytes, piece)), c.expected)
          << c.bytes.substr(0, 60) << " in pieces of " << piece;
    }
  }
}

TEST(ResponseHead, EachInformationalHeadMayFillTheLimit) {
  const std::string big(ResponseHeadReader::kHeadLimit - 100, 'a');
  std::string bytes;
  for (int i = 0; i < 3; ++i) bytes += "HTTP/1.1 100 Continue\r\nx: " + big + "\r\n\r\n";
  bytes += "HTTP/1.1 200 OK\r\n\r\n";
  EXPECT_EQ(describe(read_all(bytes, 4096)), "200");
}

TEST(ResponseHead, InformationalHeadsWithoutEndFailOnceTheirBytesRunOut) {
  for (const std::string& head : {std::string("HTTP/1.1 100 Continue\r\n\r\n"),
                                  "HTTP/1.1 102 P\r\nx: " + std::string(4000, 'a') + "\r\n\r\n"}) {
    ResponseHeadReader reader;
    std::optional<HeadResult> result;
    std::size_t fed = 0;
    while (!result && fed < 2 * ResponseHeadReader::kResponseHeadsLimit) {
      result = reader.feed(head);
      fed += head.size();
    }
    ASSERT_TRUE(result) << head.substr(0, 20);
    EXPECT_EQ(describe(*result), "message head is too large");
    EXPECT_GT(fed, ResponseHeadReader::kResponseHeadsLimit - head.size());
  }
}

// The body after the final head, as a trace or a JSON result reads it: never past its framing,
// so that it never waits for bytes that will not come, and with chunked framing taken off.
TEST(ResponseBody, FramingTellsWhereTheBodyEnds) {
  const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  const struct {
    const char* what;
    std::string bytes;  // the heads and as much of the body as came
    BodyState state;
    std::string data;
    std::size_t limit = 64 * 1024;
  } cases[] = {
      {"length, short", "HTTP/1.1 401 X\r\nContent-Length: 5\r\n\r\nabc", BodyState::kMore, "abc"},
      {"length, whole", "HTTP/1.1 401 X\r\nContent-Length: 5\r\n\r\nabcdeXYZ", BodyState::kComplete,
       "abcde"},
      {"the final head's length",
       "HTTP/1.1 100 Continue\r\ncontent-length: 99\r\n\r\nHTTP/1.1 200 OK\r\ncontent-length: "
       "2\r\n\r\nok",
       BodyState::kComplete, "ok"},
      {"chunked, open", chunked + "2\r\nok\r\n", BodyState::kMore, "ok"},
      {"chunked, ended", chunked + "2\r\nok\r\n3\r\n!!!\r\n0\r\n\r\n", BodyState::kComplete,
       "ok!!!"},
      {"chunked, broken", chunked + "zz\r\nok\r\n", BodyState::kBroken, ""},
      {"no body for 204", "HTTP/1.1 204 No Content\r\ncontent-length: 10\r\n\r\n",
       BodyState::kComplete, ""},
      {"until close", "HTTP/1.1 500 X\r\n\r\nlots", BodyState::kMore, "lots"},
      {"at the limit", "HTTP/1.1 200 OK\r\ncontent-length: 20\r\n\r\n0123456789abcdefghij",
       BodyState::kMore, "01234567", 8},
  };
  for (const auto& c : cases) {
    ResponseHeadReader reader;
    const auto head = reader.feed(c.bytes);
    ASSERT_TRUE(head && *head) << c.what;
    std::string data;
    EXPECT_EQ(reader.feed_body({}, data, c.limit), c.state) << c.what;
    EXPECT_EQ(data, c.data) << c.what;
  }
}

TEST(ResponseBody, CloseEndsOnlyABodyThatRunsToIt) {
  ResponseHeadReader until_close;
  ASSERT_TRUE(until_close.feed("HTTP/1.1 500 X\r\n\r\nlo"));
  std::string data;
  EXPECT_EQ(until_close.feed_body("ts", data, 100), BodyState::kMore);
  EXPECT_EQ(until_close.finish_body(), BodyState::kComplete);
  EXPECT_EQ(data, "lots");

  ResponseHeadReader sized;
  ASSERT_TRUE(sized.feed("HTTP/1.1 200 OK\r\ncontent-length: 9\r\n\r\nabc"));
  EXPECT_EQ(sized.framing().length, 9u);
  EXPECT_EQ(sized.finish_body(), BodyState::kBroken);
}

}  // namespace
}  // namespace smsotp::gateway

#include "gateway/exchange_trace.h"

#include <gtest/gtest.h>

namespace smsotp::gateway {
namespace {

// How far the trace reads a response body: never past its framing, so that it never waits for
// bytes that will not come.
TEST(TracedBody, FramingTellsWhereTheBodyEnds) {
  const std::string informational = "HTTP/1.1 100 Continue\r\ncontent-length: 99\r\n\r\n";
  const struct {
    const char* what;
    std::string heads;
    std::uint16_t status;
    std::string body;  // as received so far
    bool complete;
  } cases[] = {
      {"length, short", "HTTP/1.1 401 X\r\nContent-Length: 5\r\n\r\n", 401, "abc", false},
      {"length, whole", "HTTP/1.1 401 X\r\nContent-Length: 5\r\n\r\n", 401, "abcde", true},
      {"the final head's length", informational + "HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\n",
       200, "ok", true},
      {"chunked, open", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", 200, "2\r\nok\r\n",
       false},
      {"chunked, ended", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", 200,
       "2\r\nok\r\n0\r\n\r\n", true},
      {"chunked wins over length",
       "HTTP/1.1 200 OK\r\ncontent-length: 1\r\ntransfer-encoding: chunked\r\n\r\n", 200, "x",
       false},
      {"no body for 204", "HTTP/1.1 204 No Content\r\ncontent-length: 10\r\n\r\n", 204, "", true},
      {"no body for 304", "HTTP/1.1 304 Not Modified\r\n\r\n", 304, "", true},
      {"until close", "HTTP/1.1 500 X\r\n\r\n", 500, "lots", false},
      {"bad length", "HTTP/1.1 500 X\r\ncontent-length: 1x\r\n\r\n", 500, "lots", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(body_complete(body_framing(c.heads, c.status), c.body), c.complete) << c.what;
  }
}

TEST(TracedBody, SummaryStatesWhatWasLeftUnread) {
  BodyFraming sized;
  sized.length = 70000;
  EXPECT_EQ(body_summary(sized, 65536, false, true),
            "Response body: 65536 bytes shown, 4464 left unread of 70000");
  EXPECT_EQ(body_summary(BodyFraming{}, 10, true, false),
            "Response body: 10 bytes shown, the whole body");
  EXPECT_EQ(body_summary(BodyFraming{}, 10, false, false),
            "Response body: 10 bytes shown, any rest left unread (none came in time)");
}

}  // namespace
}  // namespace smsotp::gateway

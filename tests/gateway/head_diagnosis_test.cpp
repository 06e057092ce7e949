#include "gateway/head_diagnosis.h"

#include <gtest/gtest.h>

namespace smsotp::gateway {
namespace {

struct Told {
  std::string shown;  // the bytes of the head the trace shows
  std::string note;
};

// What a trace is told of `bytes` once a reader has failed on them, fed in pieces of `piece`
// bytes, the peer closing after the last.
Told tell(std::string_view bytes, std::size_t piece) {
  ResponseHeadReader reader;
  std::optional<HeadResult> result;
  for (std::size_t at = 0; at < bytes.size() && !result; at += piece) {
    result = reader.feed(bytes.substr(at, piece));
  }
  if (!result) result = reader.finish();
  if (*result) return {"", "no fault"};
  const FailedHead head = reader.failed_head();
  const HeadDiagnosis d = diagnose_head(head, result->error());
  return {std::string(head.bytes.substr(d.shown_begin, d.shown_end - d.shown_begin)),
          head_fault_note("Head", d)};
}

TEST(HeadDiagnosis, NamesTheLineThatFailedAndWhy) {
  const struct {
    std::string bytes;
    std::string shown;
    std::string note;  // after "Head not understood: "
  } cases[] = {
      {"HTTP/1.1 401 Unauthorized\r\nX-Evil: \x1b[1;31mred\r\n\r\n",
       "HTTP/1.1 401 Unauthorized\r\nX-Evil: \x1b[1;31mred\r\n",
       "line 2, a control byte in a header value"},
      {"HTTP/1.1 401 Unauth\x1borized\r\nx: y\r\n\r\n", "HTTP/1.1 401 Unauth\x1borized\r\n",
       "line 1, a control byte in the reason phrase"},
      {"HTTP/1.1 200 OK\r\nx: y\r\nX-Evil red\r\nz: w\r\n\r\n",
       "HTTP/1.1 200 OK\r\nx: y\r\nX-Evil red\r\n", "line 3, a header line without a colon"},
      {"HTTP/1.1 200 OK\r\nX-Evil: red\nnext: y\r\n\r\n", "HTTP/1.1 200 OK\r\nX-Evil: red\n",
       "line 2, a bare LF line end"},
      {"HTTP/1.1 200 OK\nx: y\n\n", "HTTP/1.1 200 OK\n", "line 1, a bare LF line end"},
      {"HTTP/1.1 200 OK\r\nx: y\r\n\n", "HTTP/1.1 200 OK\r\nx: y\r\n\n",
       "line 3, a bare LF line end"},
      {"HTTP/1.1 200 OK\r\nx: a\rb\r\n\r\n", "HTTP/1.1 200 OK\r\nx: a\rb\r\n",
       "line 2, a CR not followed by a LF"},
      {"HTTP/1.1 200 OK\r\n folded\r\n\r\n", "HTTP/1.1 200 OK\r\n folded\r\n",
       "line 2, an obs-fold (a line that starts with a blank) after the status line"},
      // A fold that continues a header line is taken; a control byte in it is not.
      {"HTTP/1.1 200 OK\r\nx: a\r\n b\x01\r\n\r\n", "HTTP/1.1 200 OK\r\nx: a\r\n b\x01\r\n",
       "line 3, a control byte in a header value"},
      {"HTTP/1.1 200 OK\r\nx\x01y: z\r\n\r\n", "HTTP/1.1 200 OK\r\nx\x01y: z\r\n",
       "line 2, a header name with a byte that no name may hold"},
      {"HTTP/1.1 200 OK\r\n: z\r\n\r\n", "HTTP/1.1 200 OK\r\n: z\r\n",
       "line 2, a header line without a name"},
      {"HTTP/1.1 200 OK\r\ncontent-length: 1\r\ncontent-length: 2\r\n\r\n",
       "HTTP/1.1 200 OK\r\ncontent-length: 1\r\ncontent-length: 2\r\n",
       "line 3, a content-length value not accepted"},
      // The blank put in for the parser is not shown.
      {"HTTP/1.1 200\r\nx: \x7f\r\n\r\n", "HTTP/1.1 200\r\nx: \x7f\r\n",
       "line 2, a control byte in a header value"},
      {"HTTP/1.1 099 Low\r\n\r\n", "HTTP/1.1 099 Low\r\n",
       "line 1, the status line not understood: no status code from 100 to 999 after the version"},
      {"HTTP/1.1  200 OK\r\n\r\n", "HTTP/1.1  200 OK\r\n",
       "line 1, the status line not understood: no status code from 100 to 999 after the version"},
      {"HTTP/1.2 200 OK\r\nx: y\r\n\r\n", "HTTP/1.2 200 OK\r\n",
       "line 1, the status line not understood: no HTTP/1.0 or HTTP/1.1 at its start"},
      {std::string("\x00\x01\x02\xFF garbage\r\n\r\n", 16),
       std::string("\x00\x01\x02\xFF garbage\r\n", 14),
       "line 1, the status line not understood: no HTTP/1.0 or HTTP/1.1 at its start"},
      {"HTTP/1.1 200 OK\r\nX-Evil: re", "HTTP/1.1 200 OK\r\nX-Evil: re",
       "line 2, cut by end of stream"},
      {"HTTP/1.1 2", "HTTP/1.1 2", "line 1, cut by end of stream"},
      {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nx: \x1b\r\n\r\n",
       "HTTP/1.1 200 OK\r\nx: \x1b\r\n",
       "line 2, a control byte in a header value, after 25 bytes of informational heads"},
      {"HTTP/1.1 100 Continue\r\n\r\n", "",
       "line 1, cut by end of stream, after 25 bytes of informational heads"},
  };
  for (const auto& c : cases) {
    // The parser stops at different places as the bytes arrive; the diagnosis must not.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, c.bytes.size()}) {
      const Told told = tell(c.bytes, piece);
      EXPECT_EQ(told.note, "Head not understood: " + c.note)
          << c.bytes << " in pieces of " << piece;
      EXPECT_EQ(told.shown, c.shown) << c.bytes << " in pieces of " << piece;
    }
  }
}

TEST(HeadDiagnosis, ShowsAtMost8KiBAndSaysHowMuchIsLeftOut) {
  const std::string status = "HTTP/1.1 200 OK\r\n";
  const std::string filler = "x-fill: " + std::string(90, 'f') + "\r\n";  // 100 bytes
  std::string many;
  for (int i = 0; i < 100; ++i) many += filler;
  const std::string bad = "X-Evil: \x1b[31m\r\n";
  const std::string long_value(ResponseHeadReader::kHeadLimit - 100, 'v');

  // Whole lines nearest the failed one, which comes last.
  Told told = tell(status + many + bad + "\r\n", 4096);
  EXPECT_TRUE(told.shown.ends_with("\r\n" + filler + bad)) << told.shown.substr(0, 40);
  EXPECT_TRUE(told.shown.starts_with("x-fill: "));
  EXPECT_LE(told.shown.size(), kShownHeadLimit);
  const std::size_t before = status.size() + many.size() + bad.size() - told.shown.size();
  EXPECT_EQ(told.note,
            "Head not understood: line 102, a control byte in a header value (at most "
            "8 KiB shown: the " +
                std::to_string(before) + " bytes before these lines are not)");

  // A failed line over the limit by itself: its start, which names the header.
  told = tell(status + "X-Long: " + long_value + "\x1b\r\n\r\n", 4096);
  EXPECT_EQ(told.shown, "X-Long: " + long_value.substr(0, kShownHeadLimit - 8));
  EXPECT_NE(told.note.find("line 2, a control byte in a header value (at most 8 KiB shown: the " +
                           std::to_string(status.size()) + " bytes before these lines and the "),
            std::string::npos)
      << told.note;

  // A head over its limit: its first bytes.
  const std::string endless = status + "x: " + std::string(2 * ResponseHeadReader::kHeadLimit, 'a');
  told = tell(endless, 16 * 1024);
  EXPECT_EQ(told.shown, endless.substr(0, kShownHeadLimit));
  EXPECT_TRUE(
      told.note.starts_with("Head not understood: line 2, over the size limit of 65536 "
                            "bytes (at most 8 KiB shown: the "))
      << told.note;
}

TEST(HeadDiagnosis, InformationalHeadsWithoutEndNameTheSharedLimit) {
  const std::string head = "HTTP/1.1 100 Continue\r\n\r\n";
  ResponseHeadReader reader;
  std::optional<HeadResult> result;
  while (!result) result = reader.feed(head);
  ASSERT_FALSE(*result);
  const HeadDiagnosis d = diagnose_head(reader.failed_head(), result->error());
  EXPECT_EQ(d.fault.reason, "over the size limit of all heads together, 1048576 bytes");
  EXPECT_GE(d.earlier, ResponseHeadReader::kResponseHeadsLimit - head.size());
}

TEST(HeadDiagnosis, SoundHeadsHaveNoFaultyLine) {
  for (const std::string_view head : {
           "HTTP/1.1 200 OK\r\nx: y\r\n\r\nbody \x01 after the head",
           "HTTP/1.0 407 Proxy Authentication Required\r\n\r\n",
           "HTTP/1.1 200\r\n\r\n",
           "HTTP/1.1 200 \xC3\xA9t\xE9\r\nx: a\t\xFF\r\n  folded\r\n\tagain\r\n\r\n",
           "HTTP/1.1 200 OK\r\nx: cut inside a val",
           "HTTP/1.1 200 OK\r\nx: y\r",
           "HTTP/1.1 20",
       }) {
    const auto fault = find_line_fault(head);
    EXPECT_FALSE(fault) << head << ": line " << fault->line << ", " << fault->reason;
  }
}

}  // namespace
}  // namespace smsotp::gateway

// The log lines: one line per message whatever the text holds, a long text or recipient cut on a
// character boundary with the count of what was left out.
#include "tools/sandbox/views.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/escaped.h"

namespace smsotp::sandbox {
namespace {

// Checks the text that the sandbox shows for its messages: clipped and escaped strings, the log
// line for each recipient, and the size of the JSON page. Clipping is compared with the plain
// route of escaping everything first, then with fixed results. The log lines build on that
// clipping, and the last test holds messages_json to the bound computed for the same page.
TEST(SandboxViews, ClippedPrintableEscapesOnlyWhatItShowsAndCountsTheRest) {
  // Escapes, a two-byte and a four-byte character, so that every kind of cut comes up.
  const std::string text = "a\n\x01\\é\x7f😀b\tc" + std::string(40, 'x') + "\x02";
  // Runs one past the escaped length, so the uncut result is covered as well as a cut at every
  // byte.
  for (std::size_t limit = 0; limit <= escaped(text).size() + 1; ++limit) {
    EXPECT_EQ(clipped_printable(text, limit), clipped(escaped(text), limit)) << limit;
  }
  const struct {
    std::string text;
    // Counted in bytes of escaped text, as is the remainder. "Code\n123" escapes to 11 bytes, so a
    // limit of 5 leaves 6 and may cut inside an escape, but never inside a UTF-8 character:
    // "ab\xc3\xa9" at 3 shows 2.
    std::size_t limit;
    std::string shown;
  } cases[] = {
      {"Code\n123", 12, "Code\\x0A123"},
      {"Code\n123", 5, "Code\\... (6 more bytes)"},
      {"C:\\x41", 8, "C:\\\\x41"},
      {"\x01\x1f", 8, "\\x01\\x1F"},
      {"\xff\xc3\xa9", 8, "\\xFF\xc3\xa9"},
      {"ab\xc3\xa9", 3, "ab... (2 more bytes)"},
      {std::string(3000, '\x01'), 6, "\\x01\\x... (11994 more bytes)"},
  };
  for (const auto& c : cases) EXPECT_EQ(clipped_printable(c.text, c.limit), c.shown) << c.shown;
}

TEST(SandboxViews, EachRecipientOfASendGetsOneLine) {
  const auto time = std::chrono::sys_days(std::chrono::year(2026) / 1 / 31) +
                    std::chrono::hours(9) + std::chrono::minutes(5);
  // 1010 bytes, with the é at bytes 1000 and 1001. The line stops before it, showing 999 and
  // leaving 11. As 1009 septets it needs 7 parts of 153.
  const std::string long_text = std::string(999, 'x') + "é and more";
  const struct {
    std::string text;
    // Only a status other than 200 is added to the line.
    unsigned status;
    std::string recipient;
    std::string line;
  } cases[] = {
      {"Code\n123", 200, "+15550100",
       "2026-01-31T09:05:00Z to +15550100 (GSM-7, 1 segment): Code\\x0A123"},
      {"Hi", 503, "0150\r1234",
       "2026-01-31T09:05:00Z to 0150\\x0D1234 (GSM-7, 1 segment): Hi (answered 503)"},
      {long_text, 200, std::string(120, '5'),
       "2026-01-31T09:05:00Z to " + std::string(100, '5') + "... (20 more bytes) (GSM-7, 7 " +
           "segments): " + std::string(999, 'x') + "... (11 more bytes)"},
  };
  for (const auto& c : cases) {
    const Send send{.time = time, .text = c.text, .status = c.status, .count = count_sms(c.text)};
    EXPECT_EQ(SendLogLines(send).line(shown_recipient(c.recipient)), c.line);
  }
}

TEST(SandboxViews, MessagesJsonBoundHoldsForTheTextsThatGrowMost) {
  const struct {
    const char* what;
    std::string text;
    std::string recipient;
    HeaderLines headers;
  } cases[] = {
      {"empty", "", "", {}},
      {"control characters", std::string(5000, '\x01'), std::string(300, '\x1f'), {}},
      {"quotes and backslashes", std::string(4000, '"'), std::string(100, '\\'), {}},
      {"bytes that are not UTF-8", "Hi", "+1", {{"X-Raw", std::string(2000, '\xff')}}},
      {"many short headers", "", "", HeaderLines(200, {"A", ""})},
  };
  for (const auto& c : cases) {
    const auto send = std::make_shared<const Send>(Send{.text = c.text, .headers = c.headers});
    // The largest id has the most digits, 20.
    const StoredMessage message{
        .id = std::numeric_limits<std::uint64_t>::max(), .recipient = c.recipient, .send = send};
    // Three pointers to one message, so separators between entries count too.
    const std::vector<const StoredMessage*> page(3, &message);
    // No size limit is set, so the whole page is written and measured against the bound.
    EXPECT_LE(messages_json(page, std::numeric_limits<std::size_t>::max()).text.size(),
              messages_json_bound(page))
        << c.what;
  }
}

}  // namespace
}  // namespace smsotp::sandbox

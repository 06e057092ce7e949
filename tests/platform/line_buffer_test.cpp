#include "platform/line_buffer.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "common/utf8.h"

namespace smsotp::platform {
namespace {

struct Reads {
  std::vector<std::string> lines;  // a failure as "error: " and its text
  std::size_t chunks_taken = 0;
};

// Reads `count` lines as the console does: more input only while no line is held. The chunks
// are what successive reads return; when they run out, the input has ended.
Reads read_lines(std::deque<std::string> chunks, int count) {
  LineBuffer buffer;
  Reads reads;
  for (int i = 0; i < count; ++i) {
    while (!buffer.has_line()) {
      if (chunks.empty()) {
        buffer.end();
        continue;
      }
      buffer.add(chunks.front());
      chunks.pop_front();
      ++reads.chunks_taken;
    }
    const auto line = buffer.take_line();
    reads.lines.push_back(line ? *line : "error: " + line.error());
  }
  return reads;
}

TEST(LineBuffer, CutsLinesAsTheyCameAndChecksEachOne) {
  const std::string invalid = "error: " + std::string(utf8::kInvalidInputText);
  struct Case {
    const char* what;
    std::deque<std::string> chunks;
    int count;
    std::vector<std::string> lines;
    std::size_t chunks_taken;
  };
  const Case cases[] = {
      {"the line end is kept", {"  0170 1234567 \r\n"}, 2, {"  0170 1234567 \r\n", ""}, 1},
      {"a line split across reads", {"01", "70\r", "\n"}, 1, {"0170\r\n"}, 3},
      {"a character split across reads",
       {"Gr\xC3", "\xBC\xC3\x9F", "e\n"},
       1,
       {"Gr\xC3\xBC\xC3\x9F"
        "e\n"},
       3},
      {"two lines in one read", {"a\nb\n"}, 3, {"a\n", "b\n", ""}, 1},
      {"no read once a line is held", {"a\n", "b\n"}, 1, {"a\n"}, 1},
      {"the last line without a line end", {"a\nlast"}, 3, {"a\n", "last", ""}, 1},
      {"input that ends at once", {}, 2, {"", ""}, 0},
      {"a carriage return alone ends no line", {"a\rb\n"}, 1, {"a\rb\n"}, 1},
      {"invalid UTF-8 fails its line only", {"12\xFF\n", "ok\n"}, 2, {invalid, "ok\n"}, 2},
      {"a valid line before an invalid one", {"ok\n\xFF"}, 3, {"ok\n", invalid, ""}, 1},
      {"a surrogate's bytes", {"\xED\xA0\x80\n"}, 1, {invalid}, 1},
      {"a character cut by the end of input", {"a\xC3"}, 1, {invalid}, 1},
  };
  for (const auto& c : cases) {
    const Reads reads = read_lines(c.chunks, c.count);
    EXPECT_EQ(reads.lines, c.lines) << c.what;
    EXPECT_EQ(reads.chunks_taken, c.chunks_taken) << c.what;
  }
}

// A long line arrives in many reads: each byte is searched for a line end once, not once per read
// (which made a 64 MiB line cost 20 s), and the lines after it are found in what is left.
TEST(LineBuffer, SearchesEachByteOnce) {
  constexpr std::size_t kRead = 4096;
  constexpr std::size_t kReads = 2048;
  LineBuffer buffer;
  const std::string chunk(kRead, 'x');
  for (std::size_t i = 0; i < kReads; ++i) {
    EXPECT_FALSE(buffer.has_line());
    buffer.add(chunk);
  }
  EXPECT_EQ(buffer.bytes_searched(), kRead * kReads);
  buffer.add("x\nshort\nrest");
  const auto long_line = buffer.take_line();
  ASSERT_TRUE(long_line);
  EXPECT_EQ(long_line->size(), kRead * kReads + 2);
  const auto short_line = buffer.take_line();
  ASSERT_TRUE(short_line);
  EXPECT_EQ(*short_line, "short\n");
  EXPECT_FALSE(buffer.has_line());
  EXPECT_EQ(buffer.bytes_searched(), kRead * kReads + 12);
}

}  // namespace
}  // namespace smsotp::platform

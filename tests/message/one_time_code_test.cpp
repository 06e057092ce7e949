/*
 * Checks how random words become a six-digit code and how the code is put into the message text.
 * sample_code gets fixed words so that its arithmetic can be followed, while draw_code is sampled
 * for its range, 100000 to 999998.
 */
#include "message/one_time_code.h"

#include <gtest/gtest.h>

#include <vector>

#include "message/code_text.h"

namespace smsotp::message {
namespace {

struct FixedWordsCase {
  std::vector<std::uint32_t> words;
  std::uint32_t code;
  std::size_t words_taken;
};

TEST(SampleCode, FollowsTheMultiplyAndShiftRule) {
  // 4772 * 899999 is 4294795228, only 172068 short of 2^32, so a second word decides. 821141393
  // scales to 172067 and leaves 100000; 821141394 scales to 172068, carries and gives 100001.
  const FixedWordsCase cases[] = {
      {{0, 7}, 100000, 1},
      {{4294967295u, 7}, 999998, 1},  // lo is exactly the one-word limit
      {{4772, 821141393}, 100000, 2},
      {{4772, 821141394}, 100001, 2},
      {{4772, 4294967295u}, 100001, 2},
  };
  for (const auto& c : cases) {
    std::size_t taken = 0;
    // at() throws if more words are asked for than the case lists.
    const auto code = sample_code([&] { return c.words.at(taken++); });
    EXPECT_EQ(code, c.code) << c.words[0] << "," << c.words[1];
    EXPECT_EQ(taken, c.words_taken) << c.words[0];
  }
}

TEST(DrawCode, StaysInRange) {
  trace::Trace untraced;
  for (int i = 0; i < 20000; ++i) {
    const auto code = draw_code(untraced).value();
    ASSERT_GE(code, 100000u);
    ASSERT_LE(code, 999998u);
  }
}

TEST(ComposeCodeText, CopiesTheCompanyNameUnchanged) {
  EXPECT_EQ(compose_code_text("Acme", 123456), "From Acme, your OTP Code is: 123456");
  EXPECT_EQ(compose_code_text("", 100000), "From , your OTP Code is: 100000");
  const std::string odd = " \"A\\c,m\xC3\xA9\" ";
  // The fixed text has 25 characters and the code 6, hence 31.
  EXPECT_EQ(compose_code_text(odd, 999998).size(), odd.size() + 31);
}

}  // namespace
}  // namespace smsotp::message

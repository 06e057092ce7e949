// Answers held for clients that have not taken them: shared while held, counted until the last
// holder lets go, and past the budget built only when small.
#include "tools/sandbox/pending_answers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace smsotp::sandbox {
namespace {

// Follows held answers through one fixed sequence: a budget of 100 bytes, a builder that counts
// its calls, and the keys a to d. The pointers first, again and other decide what counts as held,
// so each expectation depends on which of them is still alive at that point.
TEST(PendingAnswers, SharesAnAnswerWhileHeldAndBuildsOnlySmallOnesPastTheBudget) {
  PendingAnswers answers(100);
  int builds = 0;
  const auto page_of = [&builds](std::size_t size) {
    return [&builds, size] {
      ++builds;
      Response response;
      response.set("X-Size", std::to_string(size));
      response.body() = std::make_shared<const std::string>(size, 'x');
      return response;
    };
  };

  auto first = answers.share("a", 1000000, page_of(60));
  ASSERT_TRUE(first);
  // The size passed to share is only a claim: 1000000 here, while held() counts the capacity of
  // the body really built.
  const std::size_t first_bytes = first->body()->capacity();
  EXPECT_EQ(answers.held(), first_bytes);
  auto again = answers.share("a", 1000000, page_of(60));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->body().get(), first->body().get()) << "one copy for both";
  EXPECT_EQ((*again)["X-Size"], "60");
  EXPECT_EQ(builds, 1);

  auto other = answers.share("b", 1000000, page_of(60));
  ASSERT_TRUE(other) << "built while less than the budget was held";
  EXPECT_EQ(answers.held(), first_bytes + other->body()->capacity());
  // Two bodies of 60 characters are held by now, at least 120 bytes against the budget of 100.
  EXPECT_FALSE(answers.share("c", kSmallAnswerBytes + 1, page_of(1))) << "past the budget";
  EXPECT_TRUE(answers.share("a", 1000000, page_of(60))) << "a held answer is still shared";
  EXPECT_EQ(builds, 2);
  // The result is a temporary that goes at the end of the statement, so d adds nothing to the
  // later held() checks.
  EXPECT_TRUE(answers.share("d", kSmallAnswerBytes, page_of(1))) << "small, whatever the budget";
  EXPECT_EQ(builds, 3);

  first.reset();
  again.reset();
  EXPECT_EQ(answers.held(), other->body()->capacity()) << "counted until the last holder goes";
  EXPECT_TRUE(answers.share("a", 1000000, page_of(60))) << "built again once nobody held it";
  EXPECT_EQ(builds, 4);
  other.reset();
  EXPECT_EQ(answers.held(), 0u);
}

}  // namespace
}  // namespace smsotp::sandbox

// Answers held for clients that have not taken them: shared while held, counted until the last
// holder lets go, and not built past the budget.
#include "tools/sandbox/pending_answers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace smsotp::sandbox {
namespace {

TEST(PendingAnswers, SharesAnAnswerWhileHeldAndBuildsNoNewOnePastTheBudget) {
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

  auto first = answers.share("a", page_of(60));
  ASSERT_TRUE(first);
  const std::size_t first_bytes = first->body()->capacity();
  EXPECT_EQ(answers.held(), first_bytes);
  auto again = answers.share("a", page_of(60));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->body().get(), first->body().get()) << "one copy for both";
  EXPECT_EQ((*again)["X-Size"], "60");
  EXPECT_EQ(builds, 1);

  auto other = answers.share("b", page_of(60));
  ASSERT_TRUE(other) << "built while less than the budget was held";
  EXPECT_EQ(answers.held(), first_bytes + other->body()->capacity());
  EXPECT_FALSE(answers.share("c", page_of(1))) << "past the budget";
  EXPECT_TRUE(answers.share("a", page_of(60))) << "a held answer is still shared";
  EXPECT_EQ(builds, 2);

  first.reset();
  again.reset();
  EXPECT_EQ(answers.held(), other->body()->capacity()) << "counted until the last holder goes";
  EXPECT_TRUE(answers.share("a", page_of(60))) << "built again once nobody held it";
  EXPECT_EQ(builds, 3);
  other.reset();
  EXPECT_EQ(answers.held(), 0u);
}

}  // namespace
}  // namespace smsotp::sandbox

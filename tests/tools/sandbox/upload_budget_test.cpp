// Request bodies under way: counted while they are received, bounded as a whole, and small ones
// taken in whatever the budget.
#include "tools/sandbox/upload_budget.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace smsotp::sandbox {
namespace {

// Walks one UploadBudget of 3 MiB through claims that are granted, refused, moved and dropped,
// checking held() as it goes. A claim holds its bytes until it is destroyed, so the order of the
// steps carries the arithmetic.
TEST(UploadBudget, TakesBodiesWhileTheyFitAndSmallOnesAlways) {
  constexpr std::size_t kMib = 1 << 20;
  UploadBudget uploads(3 * kMib);
  auto first = uploads.claim(kMib);
  // Leaves a single byte free, so even one byte over the small size is refused.
  auto second = uploads.claim(2 * kMib - 1);
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_EQ(uploads.held(), 3 * kMib - 1);
  EXPECT_FALSE(uploads.claim(kSmallBodyBytes + 1)) << "past the budget";
  auto small = uploads.claim(kSmallBodyBytes);
  EXPECT_TRUE(small) << "small, whatever the budget";
  EXPECT_EQ(uploads.held(), 3 * kMib - 1 + kSmallBodyBytes);
  EXPECT_FALSE(uploads.claim(kMib)) << "small ones count too";

  small.reset();
  first.reset();
  EXPECT_EQ(uploads.held(), 2 * kMib - 1) << "given back when a claim goes";
  auto moved = std::move(*second);
  second.reset();
  EXPECT_EQ(uploads.held(), 2 * kMib - 1) << "a moved claim still counts, once";
  // Fills the budget exactly: 2 MiB - 1 plus 1 MiB + 1 is 3 MiB, which is still allowed.
  EXPECT_TRUE(uploads.claim(kMib + 1)) << "room again";
  EXPECT_EQ(uploads.held(), 2 * kMib - 1) << "and the claim above went at once";
  { const auto gone = std::move(moved); }
  EXPECT_EQ(uploads.held(), 0u);
}

}  // namespace
}  // namespace smsotp::sandbox

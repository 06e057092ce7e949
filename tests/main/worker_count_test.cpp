/*
 * Checks two readings of the command line and environment: the worker thread count as a positive
 * decimal number, and the mode chosen by the number of arguments. Counts of 1 to 3 each select a
 * mode, while 0 and 4 give kNone.
 */
#include <gtest/gtest.h>

#include "main/arguments.h"
#include "main/runtime.h"

namespace smsotp {
namespace {

TEST(WorkerCount, AcceptsPositiveDecimalWithOnePlus) {
  EXPECT_EQ(*parse_worker_count("2"), 2u);
  EXPECT_EQ(*parse_worker_count("+2"), 2u);
  // Leading zeros do not make the number octal: "0016" is 16, not 14.
  EXPECT_EQ(*parse_worker_count("0016"), 16u);
}

TEST(WorkerCount, RefusesEverythingElseNamingTheVariable) {
  // The last value has 23 digits, more than 64 bits can hold, and must be refused, not wrapped or
  // capped.
  for (const char* bad : {"0", "+0", " 2", "2 ", "abc", "", "+", "++2", "-1", "2x", "\xFF",
                          "99999999999999999999999"}) {
    const auto r = parse_worker_count(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_NE(r.error().find("SMSOTP_WORKER_THREADS"), std::string::npos) << bad;
  }
}

TEST(Mode, ByArgumentCount) {
  EXPECT_EQ(select_mode(1), Mode::kPrompt);
  EXPECT_EQ(select_mode(2), Mode::kCodeText);
  EXPECT_EQ(select_mode(3), Mode::kFreeText);
  EXPECT_EQ(select_mode(4), Mode::kNone);
  EXPECT_EQ(select_mode(0), Mode::kNone);
}

}  // namespace
}  // namespace smsotp

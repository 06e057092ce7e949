/*
 * Checks how a time limit written as decimal seconds becomes a duration, with an empty text
 * meaning that no limit is set. Fractions finer than a nanosecond are cut off and very large
 * values are capped. Refusals must name the source of the value: SMSOTP_TIMEOUT by default, or the
 * name given as second argument.
 */
#include "main/time_limit.h"

#include <gtest/gtest.h>

namespace smsotp {
namespace {

using std::chrono::nanoseconds;

TEST(TimeLimit, DecimalSecondsAboveZeroAndEmptyAsUnset) {
  // "0.0000000019" is 1.9 ns and is cut to 1, but 0.01 ns is raised to 1 so that it does not
  // become zero. The cap is 3,162,240,000 s, which still fits a 64-bit count of nanoseconds; the
  // LL keeps the product out of 32-bit arithmetic.
  const std::pair<const char*, TimeLimit> cases[] = {
      {"30", std::chrono::seconds(30)},
      {"2.5", std::chrono::milliseconds(2500)},
      {"0.25", std::chrono::milliseconds(250)},
      {".5", std::chrono::milliseconds(500)},
      {"1.", std::chrono::seconds(1)},
      {"007", std::chrono::seconds(7)},
      {"0.0000000019", nanoseconds(1)},   // below a nanosecond's digits: dropped
      {"0.00000000001", nanoseconds(1)},  // above zero, however little
      {"99999999999999999999999", std::chrono::seconds(100LL * 366 * 24 * 3600)},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    const auto r = parse_time_limit(text);
    // Tests that parsing succeeded, not that a limit is set: for "" the result holds an empty
    // TimeLimit.
    ASSERT_TRUE(r) << text;
    EXPECT_EQ(*r, expected) << text;
  }
}

TEST(TimeLimit, RefusesEverythingElseNamingTheVariable) {
  for (const char* bad : {"0", "0.0", ".", "00", "-1", "+1", " 1", "1 ", "1,5", "1.2.3", "1e3",
                          "2s", "inf", "nan", "\xFF"}) {
    const auto r = parse_time_limit(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_NE(r.error().find("SMSOTP_TIMEOUT"), std::string::npos) << bad;
  }
  const auto from_option = parse_time_limit("30s", "--timeout");
  ASSERT_FALSE(from_option);
  EXPECT_TRUE(from_option.error().starts_with("--timeout must be a number of seconds"))
      << from_option.error();
}

}  // namespace
}  // namespace smsotp

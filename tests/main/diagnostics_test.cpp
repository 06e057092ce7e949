#include "main/diagnostics.h"

#include <gtest/gtest.h>

namespace smsotp {
namespace {

TEST(Diagnostics, TraceDestinationByValue) {
  EXPECT_TRUE(std::holds_alternative<TraceOff>(parse_trace_destination(std::nullopt)));
  EXPECT_TRUE(std::holds_alternative<TraceOff>(parse_trace_destination("")));
  EXPECT_TRUE(std::holds_alternative<TraceOff>(parse_trace_destination("0")));
  EXPECT_TRUE(std::holds_alternative<TraceToStandardError>(parse_trace_destination("1")));
  const auto file = parse_trace_destination("01");
  ASSERT_TRUE(std::holds_alternative<TraceToFile>(file));
  EXPECT_EQ(std::get<TraceToFile>(file).path, "01");
}

TEST(Diagnostics, DryRunTakesOnlyOneZeroOrEmpty) {
  EXPECT_FALSE(*parse_dry_run(std::nullopt));
  EXPECT_FALSE(*parse_dry_run(""));
  EXPECT_FALSE(*parse_dry_run("0"));
  EXPECT_TRUE(*parse_dry_run("1"));
  for (const char* bad : {"yes", "true", " 1", "2", "01"}) {
    const auto r = parse_dry_run(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_NE(r.error().find("SMSOTP_DRY_RUN"), std::string::npos) << bad;
  }
}

}  // namespace
}  // namespace smsotp

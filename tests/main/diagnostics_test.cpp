/*
 * Checks how the values of SMSOTP_TRACE and SMSOTP_DRY_RUN are parsed. A parser gives either a
 * setting or an error text: the trace value selects one of three destinations, the dry-run value a
 * bool. An unset variable reads like an empty one, and a refused value must be reported with the
 * variable's name.
 */
#include "main/diagnostics.h"

#include <gtest/gtest.h>

namespace smsotp {
namespace {

TEST(Diagnostics, TraceDestinationByValue) {
  EXPECT_TRUE(std::holds_alternative<TraceOff>(*parse_trace_destination(std::nullopt)));
  for (const char* off : {"", "0"}) {
    EXPECT_TRUE(std::holds_alternative<TraceOff>(*parse_trace_destination(off))) << off;
  }
  EXPECT_TRUE(std::holds_alternative<TraceToStandardError>(*parse_trace_destination("1")));
  for (const char* path : {"trace.log", "1.log", "./2", "on.txt", "C:\\trace"}) {
    const auto file = parse_trace_destination(path);
    // std::get throws when the variant holds another alternative, so the kind is asserted first.
    // "1.log" and "./2" are paths although they contain a number.
    ASSERT_TRUE(file && std::holds_alternative<TraceToFile>(*file)) << path;
    EXPECT_EQ(std::get<TraceToFile>(*file).path, path);
  }
  // Switch words and numbers other than 0 and 1 were never meant as file names.
  for (const char* meant : {"true", "YES", "On", "false", "no", "OFF", "2", "01", "-1", "10"}) {
    const auto r = parse_trace_destination(meant);
    ASSERT_FALSE(r) << meant;
    EXPECT_NE(r.error().find("SMSOTP_TRACE takes 1"), std::string::npos) << r.error();
    EXPECT_NE(r.error().find(std::string("found \"") + meant + "\""), std::string::npos)
        << r.error();
  }
}

TEST(Diagnostics, DryRunTakesOnlyOneZeroOrEmpty) {
  EXPECT_FALSE(*parse_dry_run(std::nullopt));
  EXPECT_FALSE(*parse_dry_run(""));
  EXPECT_FALSE(*parse_dry_run("0"));
  EXPECT_TRUE(*parse_dry_run("1"));
  // Neither a blank nor a leading zero is forgiven: " 1" and "01" are refused, not read as 1.
  for (const char* bad : {"yes", "true", " 1", "2", "01"}) {
    const auto r = parse_dry_run(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_NE(r.error().find("SMSOTP_DRY_RUN"), std::string::npos) << bad;
  }
  // A value quoted in a message reaches a terminal: its control bytes are escaped.
  EXPECT_EQ(parse_dry_run("\x1B]0;x\x07").error(),
            "SMSOTP_DRY_RUN must be 1, 0 or empty, found \"\\x1B]0;x\\x07\"");
}

}  // namespace
}  // namespace smsotp

/*
 * Checks how the way a run ended is turned into what the program prints and the status it exits
 * with. Each row passes one RunEnd alternative to end_report and compares the output line, the
 * error text and the status. A missing ini file is reported on the output line with status 0, a
 * refused send gives 1 and an unrecoverable failure 101.
 */
#include "main/report.h"

#include <gtest/gtest.h>

namespace smsotp {
namespace {

TEST(EndReport, EachEndHasItsLinesAndStatus) {
  const gateway::ClientError refused{gateway::ErrorKind::kRequest, std::nullopt, std::nullopt};
  UnrecoverableFailure failure{"Failed to read line: boom", "main", std::source_location::current(),
                               ""};
  // Built from the captured location, so the expected text still matches when lines above it move.
  const std::string at = std::string(failure.where.file_name()) + ":" +
                         std::to_string(failure.where.line()) + ":" +
                         std::to_string(failure.where.column());
  // Differs from failure in thread and backtrace only: an empty backtrace draws the note about
  // SMSOTP_BACKTRACE, a filled one is printed instead.
  UnrecoverableFailure traced = failure;
  traced.thread = "smsotp-worker";
  traced.backtrace = " 0# here\n";
  const struct {
    RunEnd end;
    std::optional<std::string> output_line;
    std::string error_text;
    int status;
  } cases[] = {
      {Finished{}, std::nullopt, "", 0},
      {Finished{refused}, std::nullopt, "Error: ClientError { kind: Request }\n", 1},
      {config::MissingFile{"send.ini"}, "Cannot locate the ini file send.ini - Exiting program.",
       "", 0},
      {failure, std::nullopt,
       "thread 'main' stopped at " + at +
           ":\nFailed to read line: boom\nnote: run with `SMSOTP_BACKTRACE=1` to print a "
           "backtrace\n",
       101},
      {traced, std::nullopt,
       "thread 'smsotp-worker' stopped at " + at +
           ":\nFailed to read line: boom\nstack backtrace:\n 0# here\n",
       101},
  };
  for (const auto& c : cases) {
    const EndReport report = end_report(c.end);
    EXPECT_EQ(report.output_line, c.output_line) << c.end.index();
    EXPECT_EQ(report.error_text, c.error_text) << c.end.index();
    EXPECT_EQ(report.status, c.status) << c.end.index();
  }
}

}  // namespace
}  // namespace smsotp

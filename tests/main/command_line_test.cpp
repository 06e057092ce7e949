/*
 * Gives parse_command_line whole argument vectors, program name first, and checks either the
 * parsed CommandLine or the error text. Accepted lines are flattened by summary() and compared as
 * one string, so an option set by mistake fails a row just as a missing one does. Rejected lines
 * are searched for the words that name the faulty option and for the assurance that nothing was
 * sent.
 */
#include "main/command_line.h"

#include <gtest/gtest.h>

namespace smsotp {
namespace {

using Args = std::vector<std::string>;

// What a command line comes to, as one comparable text: the options set, then the arguments.
std::string summary(const CommandLine& line) {
  // The order is fixed by this function, not by the command line: "-n -t 5 +15550100 Hi" and the
  // same options given the other way round both read "dry-run timeout=5 | smsotp +15550100 Hi". A
  // new option must be added here, or the tables cannot notice it.
  std::string text;
  if (line.information) {
    text += *line.information == InformationRequest::kUsage ? "help " : "version ";
  }
  if (line.trace) text += "trace=" + *line.trace + ' ';
  if (line.dry_run) text += "dry-run ";
  if (line.timeout) text += "timeout=" + *line.timeout + ' ';
  if (line.config) text += "config=" + *line.config + ' ';
  if (line.fail) text += "fail ";
  if (line.json) text += "json ";
  text += '|';
  // The space goes before each argument, so an empty one still shows, as two spaces in a row: "|
  // smsotp  Hi".
  for (const std::string& arg : line.arguments) text += ' ' + arg;
  return text;
}

TEST(CommandLine, OptionsAnywhereUntilTheDoubleDash) {
  struct Case {
    Args user;
    std::string expected;
  };
  // A dash alone, or one followed by a digit or a dot, starts a plain argument, so "-50% today"
  // can be sent as a text. The first "--" is swallowed and everything after it is taken literally,
  // a second "--" included.
  const Case cases[] = {
      {{}, "| smsotp"},
      {{"+15550100"}, "| smsotp +15550100"},
      {{"+15550100", "Hello"}, "| smsotp +15550100 Hello"},
      {{"-h"}, "help | smsotp"},
      {{"--help"}, "help | smsotp"},
      {{"/?"}, "help | smsotp"},
      {{"-V"}, "version | smsotp"},
      {{"--version"}, "version | smsotp"},
      {{"--help", "foo"}, "help | smsotp foo"},
      {{"+15550100", "--version"}, "version | smsotp +15550100"},
      {{"--bogus", "--help"}, "help | smsotp"},  // help wins over a fault
      {{"-t", "--help"}, "help | smsotp"},       // an option is never taken as a value
      {{"-v", "+15550100"}, "trace=1 | smsotp +15550100"},
      {{"+15550100", "-v"}, "trace=1 | smsotp +15550100"},
      {{"--trace"}, "trace=1 | smsotp"},
      {{"--trace=/tmp/t.log", "+15550100"}, "trace=/tmp/t.log | smsotp +15550100"},
      {{"--trace", "+15550100"}, "trace=1 | smsotp +15550100"},  // never the next argument
      {{"+15550100", "--dry-run"}, "dry-run | smsotp +15550100"},
      {{"-n", "+15550100"}, "dry-run | smsotp +15550100"},
      {{"--timeout=30", "+15550100"}, "timeout=30 | smsotp +15550100"},
      {{"--timeout", "30", "+15550100"}, "timeout=30 | smsotp +15550100"},
      {{"-n", "-t", "5", "+15550100", "Hi"}, "dry-run timeout=5 | smsotp +15550100 Hi"},
      {{"-t", "x"}, "timeout=x | smsotp"},  // the value is checked as the variable's is
      {{"-c", "/etc/smsotp/a.ini", "+1"}, "config=/etc/smsotp/a.ini | smsotp +1"},
      {{"--config=b.ini"}, "config=b.ini | smsotp"},
      {{"--config=-odd.ini"}, "config=-odd.ini | smsotp"},
      {{"-f", "--json", "+1"}, "fail json | smsotp +1"},
      {{"--fail", "+1", "x"}, "fail | smsotp +1 x"},
      {{"--timeout=1", "--timeout=2"}, "timeout=2 | smsotp"},  // the last one counts
      {{"--", "+15550100", "--text"}, "| smsotp +15550100 --text"},
      {{"-n", "--", "-v", "--help"}, "dry-run | smsotp -v --help"},
      {{"+15550100", "--", "--"}, "| smsotp +15550100 --"},
      {{"+15550100", "-50% today"}, "| smsotp +15550100 -50% today"},
      {{"+15550100", "-"}, "| smsotp +15550100 -"},
      {{"-1555", "-.5"}, "| smsotp -1555 -.5"},
      {{std::string(), "Hi"}, "| smsotp  Hi"},
      {{"+1", "Hi", "--fail"}, "fail | smsotp +1 Hi"},
  };
  for (const Case& c : cases) {
    // The program name stays in the parsed arguments, which is why every expected text has
    // "smsotp" right after the bar.
    Args argv{"smsotp"};
    argv.insert(argv.end(), c.user.begin(), c.user.end());
    const auto line = parse_command_line(argv);
    ASSERT_TRUE(line) << c.expected << ": " << line.error();
    EXPECT_EQ(summary(*line), c.expected);
  }
}

// Anything shaped like an option that is none stops the run: it would otherwise be sent as a
// billable text.
TEST(CommandLine, FaultsNameTheOptionAndSendNothing) {
  struct Case {
    Args user;
    std::string named;
  };
  // A separate value may not look like an option: "-t --" and "-c --fail" count as a missing
  // value, not as a value. An empty one after "=" is missing too. Short options are neither
  // bundled nor joined to their value, so "-help" and "-t5" are reported whole.
  const Case cases[] = {
      {{"--bogus", "+15550100"}, "\"--bogus\""},
      {{"+15550100", "-x"}, "\"-x\""},
      {{"-X"}, "\"-X\""},
      {{"+15550100", "---"}, "\"---\""},
      {{"-H"}, "\"-H\""},  // case matters: -V is the version, -H nothing
      {{"--HELP"}, "\"--HELP\""},
      {{"-help"}, "\"-help\""},
      {{"-t5"}, "\"-t5\""},  // a value follows as its own argument
      {{"--dry-run=1"}, "--dry-run takes no value"},
      {{"-t"}, "-t needs a value (--timeout=SECONDS)"},
      {{"+1", "--config"}, "--config needs a value (--config=FILE)"},
      {{"-c", "--fail", "+1"}, "-c needs a value (--config=FILE)"},
      {{"-t", "--", "+1"}, "-t needs a value"},
      {{"--timeout="}, "--timeout needs a value"},
      {{"--trace="}, "--trace needs a value (--trace=FILE)"},
      {{"-x", "-y"}, "\"-x\""},  // the first fault
  };
  for (const Case& c : cases) {
    Args argv{"smsotp"};
    argv.insert(argv.end(), c.user.begin(), c.user.end());
    const auto line = parse_command_line(argv);
    // Stops the test here because error() may be read only when parsing failed.
    ASSERT_FALSE(line) << c.named;
    // Only a part of the message is looked for, so its wording may change around the name of the
    // option.
    EXPECT_NE(line.error().find(c.named), std::string::npos) << line.error();
    EXPECT_NE(line.error().find("nothing was sent"), std::string::npos) << line.error();
  }
  const auto unknown = parse_command_line({"smsotp", "--bogus"});
  ASSERT_FALSE(unknown);
  // The message must also show the way out: a text that begins with dashes can be sent after "--".
  EXPECT_NE(unknown.error().find("smsotp -- +15550100 \"--text\""), std::string::npos)
      << unknown.error();
}

}  // namespace
}  // namespace smsotp

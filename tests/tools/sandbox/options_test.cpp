/*
 * Checks how the sandbox's command line becomes one of four outcomes: options to run with, a
 * request for help or for the version, or a usage error with a message. Each test hands a list of
 * arguments, without a program name, to the parser and looks at which alternative of the result it
 * holds. Where options are expected, `std::get` throws on another alternative, and so fails the
 * test. The last test covers the phone number check on its own.
 */
#include "tools/sandbox/options.h"

#include <gtest/gtest.h>

#include "tools/sandbox/e164.h"

namespace smsotp::sandbox {
namespace {

// Lets a test write its arguments as a braced list. The copy into a vector gives `parse_options`
// the same kind of argument as the table of bad command lines does.
Command parse(std::initializer_list<std::string_view> args) {
  const std::vector<std::string_view> list(args);
  return parse_options(list);
}

TEST(SandboxOptions, DefaultsServeTheGatewayPathOnLoopback) {
  const auto options = std::get<Options>(parse({}));
  EXPECT_EQ(options.port, 8025);
  EXPECT_EQ(options.bind, "127.0.0.1");
  EXPECT_EQ(options.path, "/api/v2.04/send/sms");
  EXPECT_FALSE(options.https);
  // These four are optional, and unset is a state of its own: without a status or a redirect on
  // the command line, none is made up here.
  EXPECT_FALSE(options.credential || options.status || options.redirect || options.cert_dir);
  EXPECT_EQ(options.max_messages, 10000u);
  // The option counts MiB and the field bytes: 64 << 20 is 67,108,864.
  EXPECT_EQ(options.max_bytes, std::size_t{64} << 20);
  EXPECT_EQ(options.max_recipients, 1000u);
  EXPECT_EQ(options.idle_timeout, std::chrono::seconds(30));
  EXPECT_EQ(options.handshake_timeout, std::chrono::seconds(10));
}

TEST(SandboxOptions, ValuesComeSeparateOrAfterEquals) {
  // Only the first equals sign after an option's name separates: a value given as its own
  // argument, like "a=b c", keeps its equals sign and its space.
  const auto options =
      std::get<Options>(parse({"--port=0", "--https", "--credential", "a=b c", "--status=503",
                               "--path", "/x", "--bind=::1", "--cert-dir", "/tmp/ca"}));
  EXPECT_EQ(options.port, 0);
  EXPECT_TRUE(options.https);
  EXPECT_EQ(options.credential, "a=b c");
  EXPECT_EQ(options.status, 503u);
  EXPECT_EQ(options.path, "/x");
  EXPECT_EQ(options.bind, "::1");
  EXPECT_EQ(options.cert_dir, std::filesystem::path("/tmp/ca"));
  EXPECT_EQ(std::get<Options>(parse({"--credential="})).credential, "");
  const auto limits =
      std::get<Options>(parse({"--max-messages=5", "--max-mib", "2", "--max-recipients=7",
                               "--idle-timeout=1", "--handshake-timeout", "3"}));
  EXPECT_EQ(limits.max_messages, 5u);
  EXPECT_EQ(limits.max_bytes, std::size_t{2} << 20);
  EXPECT_EQ(limits.max_recipients, 7u);
  EXPECT_EQ(limits.idle_timeout, std::chrono::seconds(1));
  EXPECT_EQ(limits.handshake_timeout, std::chrono::seconds(3));
}

TEST(SandboxOptions, RedirectTakesOnlyRedirectStatuses) {
  const auto options = std::get<Options>(parse({"--redirect", "http://127.0.0.1:1/y"}));
  EXPECT_EQ(options.redirect, "http://127.0.0.1:1/y");
  // A redirect may be a bare path, and a status given with it must be a redirect one: 308 passes,
  // while 200, valid without a redirect, is a usage error.
  EXPECT_TRUE(std::holds_alternative<Options>(parse({"--redirect=/y", "--status=308"})));
  EXPECT_TRUE(std::holds_alternative<UsageError>(parse({"--redirect=/y", "--status=200"})));
}

TEST(SandboxOptions, HelpAndVersionWinOverEverythingElse) {
  // The unknown option comes after the help flag and would be a usage error by itself, so help has
  // to win over faults on the line too.
  EXPECT_TRUE(std::holds_alternative<ShowHelp>(parse({"--port=1", "--help", "--bogus"})));
  EXPECT_TRUE(std::holds_alternative<ShowHelp>(parse({"-h"})));
  EXPECT_TRUE(std::holds_alternative<ShowVersion>(parse({"--version"})));
  EXPECT_TRUE(std::holds_alternative<ShowVersion>(parse({"-V"})));
}

TEST(SandboxOptions, BadCommandLinesAreUsageErrorsNamingTheFault) {
  // `names` is a piece the message must contain, so the wording around it may change. Several
  // values sit just past an edge: 65536 is one above the highest port, and 1048577 is 2^20 + 1.
  // The line break in a redirect would otherwise start a header of its own in the response. A
  // certificate directory without https is refused with a message that names the missing option.
  const struct {
    std::vector<std::string_view> args;
    std::string_view names;
  } cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"extra"}, "extra"},
      {{"-p", "1"}, "-p"},
      {{"--port"}, "needs a value"},
      {{"--port=65536"}, "65536"},
      {{"--port=-1"}, "-1"},
      {{"--port=80x"}, "80x"},
      {{"--port="}, "port"},
      {{"--bind=0.0.0.0"}, "loopback"},
      {{"--bind=192.168.1.1"}, "loopback"},
      {{"--bind=localhost"}, "localhost"},
      {{"--status=199"}, "199"},
      {{"--status=1000"}, "1000"},
      {{"--path=api"}, "'/'"},
      {{"--redirect="}, "redirect"},
      {{"--redirect=http://x/\r\nSet-Cookie: a"}, "redirect"},
      {{"--credential=a\nb"}, "control"},
      {{"--credential= abc"}, "blank"},
      {{"--https=yes"}, "--https"},
      {{"--cert-dir=/tmp/x"}, "--https"},
      {{"--max-messages=0"}, "--max-messages '0'"},
      {{"--max-recipients=x"}, "--max-recipients 'x'"},
      {{"--max-mib=1048577"}, "1048577"},
      {{"--idle-timeout=0"}, "--idle-timeout '0'"},
      {{"--handshake-timeout=1.5"}, "1.5"},
  };
  for (const auto& c : cases) {
    const auto command = parse_options(c.args);
    // Points into `command`, and is null when another alternative is held. The assertion after it
    // ends the test at that case, before the message is read through a null pointer.
    const auto* error = std::get_if<UsageError>(&command);
    ASSERT_NE(error, nullptr) << c.args[0];
    EXPECT_NE(error->message.find(c.names), std::string::npos) << error->message;
  }
}

// The valid numbers sit on the bounds, 8 and 15 digits, and the next two cases are one digit
// outside them, 7 and 16. The last case is 7 ASCII digits and an Arabic-Indic zero in UTF-8: a
// digit to Unicode, but not one that counts here.
TEST(E164, PlusAndEightToFifteenDigits) {
  const struct {
    std::string_view number;
    bool valid;
  } cases[] = {
      {"+15550100", true},
      {"+123456789012345", true},
      {"+1555010", false},
      {"+1234567890123456", false},
      {"15550100", false},
      {"+1555 0100", false},
      {"+1555-0100", false},
      {"++15550100", false},
      {"", false},
      {"+", false},
      {"+1555010\xd9\xa0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_e164(c.number), c.valid) << c.number;
}

}  // namespace
}  // namespace smsotp::sandbox

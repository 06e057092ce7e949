/*
 * Checks the warnings given about a request before it is sent, from the settings, the recipient
 * and the text. A table starts each case from the same warning-free settings, changes one part and
 * compares the full list of warnings. A second test feeds in faulty credentials and searches every
 * warning for traces of them.
 */
#include "main/request_warnings.h"

#include <gtest/gtest.h>

namespace smsotp {
namespace {

// "user:password" and its Base64 form.
constexpr const char* kGoodAuth = "dXNlcjpwYXNzd29yZA==";

// Settings that draw no warning, returned by value so that a case can change its own copy. HostURL
// ends in "/" and ApiURL does not begin with one, so the joined address has exactly one slash at
// the seam; a case that changes either must keep that in mind or expect a slash warning.
config::Settings good_settings() {
  return {.CompanyName = "Acme",
          .Auth = kGoodAuth,
          .HostURL = "https://gw.example/",
          .ApiURL = "api/v2.04/send/sms",
          .PromptClose = "False"};
}

// Each case changes one part of a request that draws no warning and names the warning it draws.
TEST(RequestWarnings, EachFaultThatFailsTheFirstSend) {
  // The recipients sit on the edges of the accepted form: 15 digits after the "+" pass, while
  // "+1555010" has 7, one below the minimum of 8. An empty number draws its own warning and not
  // the one about the form as well. The two prefix cases show that what follows "Basic " is still
  // checked: valid Base64 there leaves one warning, plain text adds a second. The lower-case
  // "basic " shows that case does not matter for the prefix.
  const struct {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; a case that needs a
    // capture would not convert to it.
    void (*change)(config::Settings&);
    std::string recipient;
    std::string text;
    std::vector<std::string> expected;
  } cases[] = {
      {"nothing wrong", [](config::Settings&) {}, "+15550100", "Hello", {}},
      {"the longest number", [](config::Settings&) {}, "+123456789012345", "Hi", {}},
      {"empty Auth",
       [](config::Settings& s) { s.Auth.clear(); },
       "+15550100",
       "Hello",
       {"Auth is missing or empty: the gateway refuses a request without it"}},
      {"Basic prefix",
       [](config::Settings& s) { s.Auth = std::string("Basic ") + kGoodAuth; },
       "+15550100",
       "Hello",
       {"Auth begins with \"Basic \", which smsotp writes itself: the header would read \"Basic "
        "Basic ...\"; leave the prefix out"}},
      {"Basic prefix before plain text",
       [](config::Settings& s) { s.Auth = "basic user:password"; },
       "+15550100",
       "Hello",
       {"Auth begins with \"Basic \", which smsotp writes itself: the header would read \"Basic "
        "Basic ...\"; leave the prefix out",
        "Auth is not Base64: it must hold the Base64 form of user:password, as the gateway "
        "expects after \"Basic \""}},
      {"not Base64",
       [](config::Settings& s) { s.Auth = "user:password"; },
       "+15550100",
       "Hello",
       {"Auth is not Base64: it must hold the Base64 form of user:password, as the gateway "
        "expects after \"Basic \""}},
      {"no colon",  // "password" alone
       [](config::Settings& s) { s.Auth = "cGFzc3dvcmQ="; },
       "+15550100",
       "Hello",
       {"Auth decodes to a text without \":\": it must hold the Base64 form of user:password"}},
      {"empty number", [](config::Settings&) {}, "", "Hello", {"the mobile number is empty"}},
      {"number with blanks",
       [](config::Settings&) {},
       "+1 555 0100",
       "Hello",
       {"the mobile number \"+1 555 0100\" is not in E.164 form (\"+\" and 8 to 15 digits)"}},
      {"number without +",
       [](config::Settings&) {},
       "15550100",
       "Hello",
       {"the mobile number \"15550100\" is not in E.164 form (\"+\" and 8 to 15 digits)"}},
      {"number too short",
       [](config::Settings&) {},
       "+1555010",
       "Hello",
       {"the mobile number \"+1555010\" is not in E.164 form (\"+\" and 8 to 15 digits)"}},
      {"number with a control byte",
       [](config::Settings&) {},
       "+15550100\x1B",
       "Hello",
       {"the mobile number \"+15550100\\u{1b}\" is not in E.164 form (\"+\" and 8 to 15 digits)"}},
      {"HostURL without its /",
       [](config::Settings& s) { s.HostURL = "https://gw.example"; },
       "+15550100",
       "Hello",
       {"HostURL does not end in \"/\" and ApiURL does not begin with one: they are joined as "
        "written, so the path runs into the host or the path before it"}},
      {"a / on both sides",
       [](config::Settings& s) { s.ApiURL = "/api/send"; },
       "+15550100",
       "Hello",
       {"HostURL ends in \"/\" and ApiURL begins with one: the request's path holds \"//\""}},
      {"one / from ApiURL",
       [](config::Settings& s) {
         // Both settings change together: the slash moves from the end of HostURL to the start of
         // ApiURL, so there is still exactly one and no warning is due.
         s.HostURL = "https://gw.example";
         s.ApiURL = "/api/send";
       },
       "+15550100",
       "Hello",
       {}},
      {"inline comments",
       [](config::Settings& s) {
         // A marker counts only after a blank. The tab before "#" in ApiURL counts as one too, and
         // the warning still writes it as " #".
         s.CompanyName = "Acme ; the sender";
         s.ApiURL = "api/send\t# v2";
         s.PromptClose = "True;x";  // no blank before it: a value may hold ";"
       },
       "+15550100",
       "Hello",
       {"the value of CompanyName holds \" ;\": an inline comment is not a comment in this file "
        "but part of the value",
        "the value of ApiURL holds \" #\": an inline comment is not a comment in this file but "
        "part of the value"}},
      {"empty text", [](config::Settings&) {}, "+15550100", "", {"the text is empty"}},
  };
  for (const auto& c : cases) {
    // Made afresh for each case, so one case's change cannot reach the next.
    config::Settings settings = good_settings();
    c.change(settings);
    // Compares whole vectors, so an extra warning or a different order fails the case too.
    EXPECT_EQ(request_warnings(settings, c.recipient, c.text), c.expected) << c.what;
  }
}

// The credential is never shown, whatever is wrong with it.
TEST(RequestWarnings, NeverShowTheCredential) {
  // Each value has a different fault, so different warnings are put to the test: a prefix with an
  // inline comment, an inline comment alone, and a prefix before Base64 that decodes to a text
  // without a colon.
  const std::string secrets[] = {"Basic s3cr3t-Value ;x", "s3cr3t-Value #x",
                                 "Basic czNjcjN0LVZhbHVl"};
  for (const std::string& auth : secrets) {
    config::Settings settings = good_settings();
    settings.Auth = auth;
    const auto warnings = request_warnings(settings, "+15550100", "Hello");
    // Without this an empty list would pass, since the loop below would have nothing to search.
    ASSERT_FALSE(warnings.empty()) << auth;
    for (const std::string& w : warnings) {
      EXPECT_EQ(w.find("s3cr3t"), std::string::npos) << w;
      // This is the Base64 form of the six characters searched for above. Six bytes encode to
      // eight characters without padding, so it appears unchanged at the start of the encoded
      // credential.
      EXPECT_EQ(w.find("czNjcjN0"), std::string::npos) << w;
    }
  }
}

}  // namespace
}  // namespace smsotp

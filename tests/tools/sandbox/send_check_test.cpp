// What the body reader takes from a send beyond the cases the sandbox test drives over HTTP.
#include "tools/sandbox/send_check.h"

#include <gtest/gtest.h>

#include <string>

namespace smsotp::sandbox {
namespace {

// Feeds bodies straight to check_send, without a process or a connection, and looks at which side
// of the verdict comes back: a Submission or a Refusal. The helper fixes a method, content type
// and authorization that pass, with no credential to match, so only the body and the cap on
// recipients, 3 unless given, decide the outcome.
SendVerdict check(const std::string& body, std::size_t max_recipients = 3) {
  return check_send({.method = "POST",
                     .content_type = "application/json",
                     .authorization = "Basic x",
                     .body = body},
                    std::nullopt, max_recipients);
}

std::string destinations(std::size_t count) {
  std::string list;
  for (std::size_t i = 0; i < count; ++i) {
    // Numbers run from +15550100 upwards, with a comma before each entry but the first.
    list += (i ? "," : "") + std::string(R"({"Recipient":"+1555010)") + std::to_string(i) + "\"}";
  }
  return R"({"MessageData":{"Message":"Hi","Destinations":[)" + list + "]}}";
}

TEST(SendCheck, ReadsTheLastValueOfARepeatedKeyAndCapsTheRecipients) {
  // Where a key is repeated, the earlier value would often change the verdict by itself: the first
  // Destinations holds an entry without a Recipient, yet the send is accepted. The nests of 100000
  // levels would exhaust the stack of a reader that recursed once per level.
  const struct {
    const char* what;
    std::string body;
    std::string error;  // empty: accepted
    std::string text;
    std::size_t recipients;
  } cases[] = {
      {"at the cap", destinations(3), "", "Hi", 3},
      {"past the cap", destinations(4), "holds 4 recipients; at most 3", "", 0},
      {"repeated Message",
       R"({"MessageData":{"Message":"a","Destinations":[{"Recipient":"+1"}],"Message":"b"}})", "",
       "b", 1},
      {"repeated MessageData, last not an object",
       R"({"MessageData":{"Message":"a","Destinations":[{"Recipient":"+1"}]},"MessageData":1})",
       "MessageData must be an object", "", 0},
      {"repeated Destinations",
       R"({"MessageData":{"Destinations":[{}],"Message":"a","Destinations":[{"Recipient":"+1"}]}})",
       "", "a", 1},
      {"repeated Recipient",
       R"({"MessageData":{"Message":"a","Destinations":[{"Recipient":1,"Recipient":"+2"}]}})", "",
       "a", 1},
      {"same names deeper are not read",
       R"({"x":{"MessageData":{}},"MessageData":{"Message":"a","Destinations":[{"Recipient":"+1","x":{"Recipient":5}}]}})",
       "", "a", 1},
      {"deep nesting", std::string(100000, '[') + std::string(100000, ']'), "must be a JSON object",
       "", 0},
      {"unclosed deep nesting", std::string(100000, '{'), "not valid JSON", "", 0},
  };
  for (const auto& c : cases) {
    const auto verdict = check(c.body);
    if (c.error.empty()) {
      const auto* submission = std::get_if<Submission>(&verdict);
      // The failure message is evaluated only when the assertion fails, and the verdict then holds
      // a Refusal.
      ASSERT_NE(submission, nullptr) << c.what << ": " << std::get<Refusal>(verdict).error;
      EXPECT_EQ(submission->text, c.text) << c.what;
      EXPECT_EQ(submission->recipients.size(), c.recipients) << c.what;
    } else {
      const auto* refusal = std::get_if<Refusal>(&verdict);
      ASSERT_NE(refusal, nullptr) << c.what;
      EXPECT_EQ(refusal->status, 400u) << c.what;
      EXPECT_NE(refusal->error.find(c.error), std::string::npos)
          << c.what << ": " << refusal->error;
    }
  }
}

}  // namespace
}  // namespace smsotp::sandbox

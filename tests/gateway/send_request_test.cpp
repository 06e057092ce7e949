#include "gateway/send_request.h"

#include <gtest/gtest.h>

namespace smsotp::gateway {
namespace {

SendRequest one_message(std::string text, std::string recipient) {
  return SendRequest{{std::move(text), {Destination{std::move(recipient)}}}};
}

TEST(JsonBody, IsCompactWithMembersInOrder) {
  const std::string body = write_json_body(one_message("Hello", "+15550100"));
  EXPECT_EQ(body,
            R"({"MessageData":{"Message":"Hello","Destinations":[{"Recipient":"+15550100"}]}})");
  EXPECT_EQ(body.size(), 78u);
  EXPECT_EQ(write_json_body(one_message("", "")).size(), 64u);
}

TEST(JsonBody, EscapesExactlyTheJsonSpecials) {
  struct Case {
    std::string text;
    std::string written;
  };
  const Case cases[] = {
      {"\n\"\\\t\xC3\xA9\x01", R"(\n\"\\\t)"
                               "\xC3\xA9"
                               R"(\u0001)"},
      {"\b\f\r", R"(\b\f\r)"},
      {"\x1b\x1f", R"(\u001b\u001f)"},
      {std::string("a\0b", 3), R"(a\u0000b)"},
      {"/\x7F<>&'", "/\x7F<>&'"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        write_json_body(one_message(c.text, "")),
        R"({"MessageData":{"Message":")" + c.written + R"(","Destinations":[{"Recipient":""}]}})")
        << c.written;
  }
}

TEST(HeaderList, SetKeepsThePlaceOfAnExistingName) {
  HeaderList headers;
  headers.append("Authorization", "");
  headers.set("content-type", "a");
  headers.set("authorization", "Basic x");
  headers.append("accept", "1");
  headers.append("Accept", "2");
  headers.set("ACCEPT", "3");
  ASSERT_EQ(headers.entries().size(), 3u);
  EXPECT_EQ(headers.entries()[0].name, "authorization");
  EXPECT_EQ(headers.entries()[0].value, "Basic x");
  EXPECT_EQ(headers.entries()[2].name, "accept");
  EXPECT_EQ(headers.entries()[2].value, "3");
}

TEST(HeaderValue, AllowsTabAndHighBytesOnly) {
  EXPECT_TRUE(is_valid_header_value("Basic a\tb \xC3\xA9~"));
  for (char bad : {'\0', '\x08', '\n', '\r', '\x1f', '\x7f'}) {
    EXPECT_FALSE(is_valid_header_value(std::string("Basic x") + bad)) << int(bad);
  }
}

TEST(BuildSendRequest, RefusesACredentialThatCannotBeAHeaderValue) {
  // The credential is checked first, whatever the URL.
  for (const char* url : {"https://example.com/x", ""}) {
    const auto r = build_send_request(url, "abc\x7F", "t", "r");
    ASSERT_FALSE(r) << url;
    EXPECT_EQ(r.error().find("abc"), std::string::npos) << "the credential must not be shown";
  }
}

TEST(BuildSendRequest, AUrlThatDoesNotParseLeavesItsFaultAndNoRequest) {
  const auto r = build_send_request("", "abc", "t", "r");
  ASSERT_TRUE(r);
  ASSERT_FALSE(*r);
  EXPECT_EQ(r->error(), url::UrlFault::kRelativeUrlWithoutBase);
}

TEST(BuildSendRequest, SendsTheHeadersInOrderWithTheBody) {
  const auto r = build_send_request("https://example.com/x", "tab\there", "Hello", "+15550100");
  ASSERT_TRUE(r && *r);
  const HttpRequest& request = **r;
  EXPECT_EQ(request.method, "POST");
  const std::vector<Header> expected = {
      {"content-type", "application/json; encoding='utf-8'"},
      {"accept", "application/json; encoding='utf-8'"},
      {"authorization", "Basic tab\there"},
  };
  EXPECT_EQ(request.headers.entries().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(request.headers.entries()[i].name, expected[i].name);
    EXPECT_EQ(request.headers.entries()[i].value, expected[i].value);
  }
  EXPECT_EQ(request.body.size(), 78u);
}

TEST(BuildSendRequest, TakesUserInformationOutAndPutsAuthorizationFirst) {
  const auto r = build_send_request("https://user:pw@Example.COM:443/a/../b c", "abc", "t", "r");
  ASSERT_TRUE(r && *r);
  EXPECT_EQ((*r)->url.href(), "https://example.com/b%20c");
  const auto& entries = (*r)->headers.entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "authorization");
  EXPECT_EQ(entries[0].value, "Basic abc");
  EXPECT_EQ(entries[1].name, "content-type");
  EXPECT_EQ(entries[2].name, "accept");
}

TEST(BuildSendRequest, KeepsUserInformationThatCannotBeTakenOut) {
  struct Case {
    const char* url;
    bool taken_out;
  };
  const Case cases[] = {
      {"https://:pw@example.com/", true},      // empty user name, but a password
      {"https://user@example.com/", true},     // a user name alone
      {"https://%FF:pw@example.com/", false},  // user name not UTF-8
      {"https://:%FF@example.com/", false},    // only a password, and not UTF-8
      {"https://example.com/", false},
  };
  for (const Case& c : cases) {
    const auto r = build_send_request(c.url, "abc", "t", "r");
    ASSERT_TRUE(r && *r) << c.url;
    const HttpRequest& request = **r;
    const bool first_is_auth = request.headers.entries()[0].name == "authorization";
    EXPECT_EQ(first_is_auth, c.taken_out) << c.url;
    EXPECT_EQ(request.url.username.empty() && request.url.password.empty(),
              c.taken_out || std::string_view(c.url) == "https://example.com/")
        << c.url;
  }
}

}  // namespace
}  // namespace smsotp::gateway

#include "gateway/redirect.h"

#include <gtest/gtest.h>

#include "gateway/url/url_parser.h"

namespace smsotp::gateway {
namespace {

HttpRequest post_to(const std::string& target) {
  HttpRequest request{"POST", *url::parse(target), {}, "{}"};
  request.headers.append("content-type", "application/json");
  request.headers.append("accept", "application/json");
  request.headers.append("authorization", "Basic abc");
  request.headers.append("cookie", "c=1");
  request.headers.append("content-encoding", "identity");
  return request;
}

std::string header_names(const HeaderList& headers) {
  std::string out;
  for (const auto& h : headers.entries()) out += (out.empty() ? "" : ",") + h.name;
  return out;
}

TEST(Redirect, FollowUpRequests) {
  const struct {
    std::string from;
    std::uint16_t status;
    std::string location;
    std::string method, url, headers, referer, body;
  } cases[] = {
      // Method and body by status.
      {"https://gw.example/a/b", 301, "c", "GET", "https://gw.example/a/c",
       "accept,authorization,cookie,referer", "https://gw.example/a/b", ""},
      {"https://gw.example/a", 302, "/x", "GET", "https://gw.example/x",
       "accept,authorization,cookie,referer", "https://gw.example/a", ""},
      {"https://gw.example/a", 303, "/x", "GET", "https://gw.example/x",
       "accept,authorization,cookie,referer", "https://gw.example/a", ""},
      {"https://gw.example/a", 307, "/x", "POST", "https://gw.example/x",
       "content-type,accept,authorization,cookie,content-encoding,referer", "https://gw.example/a",
       "{}"},
      {"https://gw.example/a", 308, "/x", "POST", "https://gw.example/x",
       "content-type,accept,authorization,cookie,content-encoding,referer", "https://gw.example/a",
       "{}"},
      // The credential stays only with the same scheme, host and port.
      {"https://gw.example/a", 307, "https://gw.example:443/x", "POST", "https://gw.example/x",
       "content-type,accept,authorization,cookie,content-encoding,referer", "https://gw.example/a",
       "{}"},
      {"https://gw.example/a", 307, "https://other.example/x", "POST", "https://other.example/x",
       "content-type,accept,content-encoding,referer", "https://gw.example/a", "{}"},
      {"https://gw.example/a", 307, "https://gw.example:8443/x", "POST",
       "https://gw.example:8443/x", "content-type,accept,content-encoding,referer",
       "https://gw.example/a", "{}"},
      {"https://gw.example:8080/a", 307, "http://gw.example:8080/x", "POST",
       "http://gw.example:8080/x", "content-type,accept,content-encoding", "", "{}"},
      {"http://gw.example/a", 307, "https://gw.example/x", "POST", "https://gw.example/x",
       "content-type,accept,content-encoding,referer", "http://gw.example/a", "{}"},
      // The referer carries neither user information nor fragment.
      {"http://u:p@gw.example/a?q#frag", 302, "//gw.example/b", "GET", "http://gw.example/b",
       "accept,authorization,cookie,referer", "http://gw.example/a?q", ""},
  };
  for (const auto& c : cases) {
    std::vector<url::Url> visited;
    const HttpRequest current = post_to(c.from);
    const RedirectStep step = next_redirect(current, c.status, c.location, visited);
    ASSERT_TRUE(std::holds_alternative<HttpRequest>(step)) << c.from << " " << c.location;
    const auto& next = std::get<HttpRequest>(step);
    EXPECT_EQ(next.method, c.method) << c.location;
    EXPECT_EQ(next.url.href(), c.url);
    EXPECT_EQ(header_names(next.headers), c.headers) << c.from << " -> " << c.location;
    EXPECT_EQ(next.headers.get("referer").value_or(""), c.referer) << c.from;
    EXPECT_EQ(next.body, c.body);
    ASSERT_EQ(visited.size(), 1u);
    EXPECT_EQ(visited[0], current.url);
  }
}

TEST(Redirect, StaleRefererIsNotCarriedIntoHttp) {
  HttpRequest current = post_to("https://gw.example/a");
  current.headers.set("referer", "https://first.example/secret");
  std::vector<url::Url> visited;
  const auto step = next_redirect(current, 307, std::string("http://gw.example/b"), visited);
  ASSERT_TRUE(std::holds_alternative<HttpRequest>(step));
  EXPECT_FALSE(std::get<HttpRequest>(step).headers.contains("referer"));
}

TEST(Redirect, ResponsesThatAreNotFollowed) {
  const struct {
    std::uint16_t status;
    std::optional<std::string> location;
  } cases[] = {
      {200, "/x"},
      {300, "/x"},
      {304, "/x"},
      {305, "/x"},
      {306, "/x"},
      {309, "/x"},
      {302, std::nullopt},
      {302, "http://[::1"},
      {302, "http://a:99999/"},
      {302, std::string("/caf\xC3")},  // not UTF-8
  };
  for (const auto& c : cases) {
    std::vector<url::Url> visited;
    const auto step = next_redirect(post_to("https://gw.example/a"), c.status, c.location, visited);
    EXPECT_TRUE(std::holds_alternative<NotFollowed>(step))
        << c.status << " " << c.location.value_or("none");
    EXPECT_TRUE(visited.empty());
  }
}

TEST(Redirect, TenthRedirectIsTooMany) {
  std::vector<url::Url> visited;
  HttpRequest current = post_to("https://gw.example/0");
  for (int i = 1; i <= 9; ++i) {
    auto step = next_redirect(current, 302, "/" + std::to_string(i), visited);
    ASSERT_TRUE(std::holds_alternative<HttpRequest>(step)) << i;
    current = std::get<HttpRequest>(std::move(step));
  }
  EXPECT_EQ(current.url.path, "/9");
  EXPECT_TRUE(std::holds_alternative<TooManyRedirects>(
      next_redirect(current, 302, std::string("/10"), visited)));
  EXPECT_EQ(visited.size(), kRedirectLimit + 1);
}

TEST(Redirect, OtherSchemesAreRefusedWithTheNewUrl) {
  for (const std::string location :
       {"ftp://files.example/x", "mailto:a@b", "data:,x", "file:///etc"}) {
    std::vector<url::Url> visited;
    const auto step = next_redirect(post_to("https://gw.example/a"), 302, location, visited);
    ASSERT_TRUE(std::holds_alternative<SchemeNotAllowed>(step)) << location;
    EXPECT_EQ(std::get<SchemeNotAllowed>(step).url.href(), url::parse(location)->href());
  }
}

}  // namespace
}  // namespace smsotp::gateway

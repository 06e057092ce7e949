// The page in headless Chromium: as it renders smsotp sends that carry markup, quotes, non-ASCII
// text and an emoji, and as a user works it (a row opened while new messages arrive, the clear
// button), from its own origin and from another one.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "browser.h"
#include "http_exchange.h"
#include "running_sandbox.h"
#include "support/scripted_server.h"
#include "support/smsotp_ini.h"

namespace smsotp::testing {
namespace {

namespace http = boost::beast::http;
using nlohmann::json;

// Sends `text` to one recipient as smsotp would.
void send(const RunningSandbox& sandbox, const std::string& text) {
  HttpRequest request(http::verb::post, "/api/v2.04/send/sms", 11);
  request.set(http::field::content_type, "application/json; encoding='utf-8'");
  request.set(http::field::authorization, "Basic abc");
  request.body() =
      json{{"MessageData", {{"Message", text}, {"Destinations", {{{"Recipient", "+15550100"}}}}}}}
          .dump();
  ASSERT_EQ(exchange(sandbox, request).result_int(), 200u) << text;
}

std::size_t kept(const RunningSandbox& sandbox) {
  return json::parse(get(sandbox, "/messages").body()).size();
}

// The rows the page shows, top down: "m3,m2,m1 open".
constexpr const char* rows_shown =
    "Array.from(document.querySelectorAll('#messages details'), "
    "row => row.id + (row.open ? ' open' : '')).join(',')";
constexpr const char* facts_shown = "document.getElementById('facts').textContent";

// The DOM after the page's script ran, as headless Chromium serializes it.
RunResult render(const std::filesystem::path& chromium, const std::string& url) {
  const TempDir profile;
  return run_program(
      chromium,
      {.args = {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + profile.path().string(), "--dump-dom", url},
       .env = {{"HOME", profile.path().string()}},
       .timeout = std::chrono::seconds(90)});
}

TEST(SandboxPageInBrowser, RendersEscapedTextsNewestFirstWithTheRequestOfEachRow) {
  const auto chromium = find_chromium();
  if (!chromium) GTEST_SKIP() << "chromium is not installed (scripts/setup installs it)";
  const RunningSandbox sandbox;
  const TempDir dir;
  dir.write("smsotp.ini", smsotp_ini({.host_url = sandbox.base_url() + "/",
                                      .api_url = "api/v2.04/send/sms",
                                      .auth = "abc"}));
  const auto smsotp = install_smsotp(dir.path());
  const std::string texts[] = {
      "<script>document.title='owned'</script>",
      "quotes \"double\" and 'single'",
      "Gr\xc3\xbc\xc3\x9f"
      "e aus K\xc3\xb6ln",
      "smile \xf0\x9f\x99\x82",
  };
  for (const auto& text : texts) {
    ASSERT_EQ(run_program(smsotp, {.args = {"+15550100", text}}).status, 0) << text;
  }

  const auto rendered = render(*chromium, sandbox.base_url() + "/#m2");
  ASSERT_EQ(rendered.status, 0) << rendered.err;
  const std::string& dom = rendered.out;
  const struct {
    const char* what;
    std::string text;
  } shown[] = {
      {"markup as text", "&lt;script&gt;document.title='owned'&lt;/script&gt;"},
      {"quotes", "quotes \"double\" and 'single'"},
      {"non-ASCII",
       "Gr\xc3\xbc\xc3\x9f"
       "e aus K\xc3\xb6ln"},
      {"emoji", "smile \xf0\x9f\x99\x82"},
      {"emoji billed as UCS-2", "UCS-2, 1 segment"},
      {"named row opened by the script", "<details id=\"m2\" open=\"\">"},
      {"headers of a row, as smsotp sent them", "<th>authorization</th><td>Basic abc</td>"},
      {"the clear button once the script runs", "<button id=\"clear\" type=\"button\">"},
  };
  for (const auto& s : shown)
    EXPECT_NE(dom.find(s.text), std::string::npos) << s.what << "\n" << dom;
  EXPECT_NE(dom.find("<title>smsotp-sandbox</title>"), std::string::npos)
      << "no script of a text ran";
  const auto position = [&](int id) { return dom.find("<details id=\"m" + std::to_string(id)); };
  EXPECT_LT(position(4), position(3));
  EXPECT_LT(position(3), position(2));
  EXPECT_LT(position(2), position(1));
}

TEST(SandboxPageInBrowser, KeepsTheOpenRowAcrossRefreshesAndItsButtonClearsTheInbox) {
  const auto chromium = find_chromium();
  if (!chromium) GTEST_SKIP() << "chromium is not installed (scripts/setup installs it)";
  const RunningSandbox sandbox;
  send(sandbox, "first");
  send(sandbox, "second");
  Browser browser(*chromium);
  browser.open(sandbox.base_url() + "/");
  EXPECT_EQ(browser.evaluate(rows_shown), "m2,m1");

  // The user opens the older row; a mark on the window tells a reload from a refresh in place.
  browser.evaluate("document.querySelector('#m1 > summary').click(); window.mark = 'same page'");
  EXPECT_EQ(browser.evaluate(rows_shown), "m2,m1 open");
  send(sandbox, "third");
  EXPECT_EQ(browser.wait_for(rows_shown, "m3,m2,m1 open"), "m3,m2,m1 open");
  EXPECT_EQ(browser.evaluate("document.querySelector('#m3 .text').textContent"), "third");
  EXPECT_EQ(browser.evaluate(facts_shown), "3 messages kept.");
  EXPECT_EQ(browser.evaluate("window.mark"), "same page");

  browser.evaluate("document.getElementById('clear').click()");
  EXPECT_EQ(browser.wait_for("document.getElementById('messages').textContent.trim()",
                             "No messages yet."),
            "No messages yet.");
  EXPECT_EQ(browser.evaluate(facts_shown), "0 messages kept.");
  EXPECT_EQ(get(sandbox, "/messages").body(), "[]\n");
  EXPECT_NE(sandbox.log_once_it_holds("cleared 3 messages").find("cleared 3 messages"),
            std::string::npos);
}

TEST(SandboxPageInBrowser, ARequestFromAnotherOriginDoesNotClearTheInbox) {
  const auto chromium = find_chromium();
  if (!chromium) GTEST_SKIP() << "chromium is not installed (scripts/setup installs it)";
  const RunningSandbox sandbox;
  send(sandbox, "keep me");
  const ScriptedServer elsewhere(
      http_reply("200 OK", {"Content-Type: text/html; charset=utf-8", "Connection: close"},
                 "<!DOCTYPE html><title>elsewhere</title>"));
  const std::string other_origin = "http://127.0.0.1:" + std::to_string(elsewhere.port());
  Browser browser(*chromium);

  // Another local site's page: the browser asks the sandbox first whether a DELETE from there
  // may go, is not allowed, and never sends it.
  browser.open(other_origin + "/");
  EXPECT_EQ(browser.evaluate("fetch('" + sandbox.base_url() +
                             "/messages', {method: 'DELETE'}).then(r => 'answered ' + r.status, "
                             "e => e.name)"),
            "TypeError");
  EXPECT_EQ(kept(sandbox), 1u);
  EXPECT_EQ(sandbox.log().find("DELETE"), std::string::npos) << sandbox.log();

  // The page's own button, its request naming that other origin (as something between the
  // browser and the sandbox could make it), is refused by the sandbox itself.
  browser.open(sandbox.base_url() + "/");
  browser.hold_requests("*/messages");
  browser.evaluate("document.getElementById('clear').click()");
  EXPECT_EQ(browser.continue_next_request("Origin", other_origin),
            "DELETE " + sandbox.base_url() + "/messages");
  const std::string refusal = "refused with 403: DELETE /messages from " + other_origin;
  EXPECT_NE(sandbox.log_once_it_holds(refusal).find(refusal), std::string::npos) << sandbox.log();
  EXPECT_EQ(kept(sandbox), 1u);
  EXPECT_EQ(browser.wait_for(facts_shown, "1 message kept."), "1 message kept.");
  EXPECT_EQ(browser.evaluate(rows_shown), "m1");
}

}  // namespace
}  // namespace smsotp::testing

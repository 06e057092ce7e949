// The sandbox driven over loopback as a client would drive it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "http_exchange.h"
#include "running_sandbox.h"

namespace smsotp::testing {
namespace {

namespace http = boost::beast::http;
using nlohmann::json;

// Runs a real sandbox process in each test, sends it requests over loopback and checks the answer,
// then often reads the effect back from /messages, the page or the log. body_for and send_request
// build a send that passes every check by default, so a case need change only the part it is
// about. Message ids start at 1 in each process and go on rising, so expected ids depend on the
// order of the sends within a test. The process ends when its RunningSandbox leaves scope, and
// some tests use an inner block to look at what remains afterwards.
constexpr const char* send_path = "/api/v2.04/send/sms";
constexpr const char* json_type = "application/json; encoding='utf-8'";

// The JSON library sorts object keys, so Destinations comes out before Message whatever the order
// here. Two tests depend on that layout: the invalid UTF-8 case, which replaces a byte by
// position, and the page test, which looks for the start of the body.
std::string body_for(std::string_view text, std::vector<std::string> recipients) {
  json destinations = json::array();
  // The inner braces hold one name and value pair, which the library turns into an object, so each
  // recipient becomes {"Recipient": "..."}.
  for (auto& r : recipients) destinations.push_back({{"Recipient", r}});
  return json{{"MessageData", {{"Message", text}, {"Destinations", destinations}}}}.dump();
}

// Passing nullopt leaves a header out altogether, which is a different case from sending it with
// an empty value.
HttpRequest send_request(std::string body, std::optional<std::string> authorization = "Basic abc",
                         std::optional<std::string> content_type = json_type,
                         http::verb method = http::verb::post) {
  HttpRequest request(method, send_path, 11);
  // Content-Type is set before Authorization, and fields keep their order of insertion; the page
  // test checks that the two are shown in this order.
  if (content_type) request.set(http::field::content_type, *content_type);
  if (authorization) request.set(http::field::authorization, *authorization);
  request.body() = std::move(body);
  return request;
}

json messages(const RunningSandbox& sandbox) {
  const auto response = get(sandbox, "/messages");
  // An ASSERT cannot be used in a function that returns a value. If the body is not JSON, parse
  // throws and the test fails there.
  EXPECT_EQ(response.result_int(), 200u);
  return json::parse(response.body());
}

TEST(Sandbox, ChecksEachSendAsTheGatewayWould) {
  // One process serves the whole table, so records pile up from case to case. The credential is
  // compared exactly: both abd and ABC are refused.
  const RunningSandbox sandbox({"--credential", "abc"});
  const std::string valid = body_for("Hi", {"+15550100"});
  // The invalid UTF-8 case spoils the finished text, because dump() throws on such a string.
  // Offset 27 is the last n of the key Destinations: the opening {"MessageData":{ takes offsets 0
  // to 15, the quote is at 16 and the key's letters run from 17 to 28.
  const struct {
    const char* what;
    HttpRequest request;
    unsigned status;
    std::string error;  // part of the JSON error; empty for an accepted send
  } cases[] = {
      {"accepted", send_request(valid), 200, ""},
      {"scheme in any case", send_request(valid, "basic  abc"), 200, ""},
      {"media type in any case, other parameters",
       send_request(valid, "Basic abc", "Application/JSON ; charset=utf-8"), 200, ""},
      {"GET", send_request(valid, "Basic abc", json_type, http::verb::get), 400, "POST"},
      {"PUT", send_request(valid, "Basic abc", json_type, http::verb::put), 400, "POST"},
      {"no authorization", send_request(valid, std::nullopt), 401, "missing"},
      {"other scheme", send_request(valid, "Bearer abc"), 401, "Basic"},
      {"scheme glued to the value", send_request(valid, "Basicabc"), 401, "Basic"},
      {"other credential", send_request(valid, "Basic abd"), 401, "not valid"},
      {"credential in other case", send_request(valid, "Basic ABC"), 401, "not valid"},
      {"empty credential", send_request(valid, "Basic "), 401, "not valid"},
      {"no content type", send_request(valid, "Basic abc", std::nullopt), 400, "application/json"},
      {"text content type", send_request(valid, "Basic abc", "text/plain"), 400,
       "application/json"},
      {"longer media type", send_request(valid, "Basic abc", "application/jsonx"), 400,
       "application/json"},
      {"not JSON", send_request("Hi"), 400, "not valid JSON"},
      {"empty body", send_request(""), 400, "not valid JSON"},
      {"trailing text", send_request(valid + " x"), 400, "not valid JSON"},
      {"invalid UTF-8", send_request(body_for("Hi", {"+1"}).replace(27, 1, "\xff")), 400,
       "not valid JSON"},
      {"array", send_request("[]"), 400, "object"},
      {"no MessageData", send_request("{}"), 400, "MessageData must be an object"},
      {"MessageData text", send_request(R"({"MessageData":"Hi"})"), 400, "MessageData must be"},
      {"no Message",
       send_request(R"({"MessageData":{"Destinations":[{"Recipient":"+15550100"}]}})"), 400,
       "MessageData.Message must be a text"},
      {"Message number", send_request(R"({"MessageData":{"Message":5,"Destinations":[]}})"), 400,
       "MessageData.Message must be a text"},
      {"message in other case",
       send_request(R"({"MessageData":{"message":"Hi","Destinations":[]}})"), 400,
       "MessageData.Message must be a text"},
      {"no Destinations", send_request(R"({"MessageData":{"Message":"Hi"}})"), 400,
       "Destinations must be a list"},
      {"Destinations object",
       send_request(R"({"MessageData":{"Message":"Hi","Destinations":{"Recipient":"+15550100"}}})"),
       400, "Destinations must be a list"},
      {"no destination", send_request(R"({"MessageData":{"Message":"Hi","Destinations":[]}})"), 400,
       "Destinations is empty"},
      {"destination text",
       send_request(R"({"MessageData":{"Message":"Hi","Destinations":["+15550100"]}})"), 400,
       "must be an object"},
      {"no Recipient",
       send_request(R"({"MessageData":{"Message":"Hi","Destinations":[{"recipient":"+1"}]}})"), 400,
       "Recipient must be a text"},
      {"Recipient number",
       send_request(R"({"MessageData":{"Message":"Hi","Destinations":[{"Recipient":15550100}]}})"),
       400, "Recipient must be a text"},
      {"second destination bad",
       send_request(
           R"({"MessageData":{"Message":"Hi","Destinations":[{"Recipient":"+15550100"},{}]}})"),
       400, "Recipient must be a text"},
  };
  // Doubles as the next expected id. Each accepted case has one recipient and so takes one id: the
  // three answers are [1], [2] and [3]. An accepted case with two recipients would need a
  // different expectation.
  unsigned accepted = 0;
  for (const auto& c : cases) {
    const auto response = exchange(sandbox, c.request);
    EXPECT_EQ(response.result_int(), c.status) << c.what;
    EXPECT_EQ(response[http::field::content_type], "application/json") << c.what;
    // Refusals are parsed too: every answer to a send in this table has to be JSON, whatever its
    // status.
    const json answer = json::parse(response.body());
    if (c.error.empty()) {
      ++accepted;
      EXPECT_EQ(answer["accepted"], json::array({accepted})) << c.what;
      continue;
    }
    // value() gives an empty text when there is no error key, so an answer without one fails this
    // check instead of throwing.
    EXPECT_NE(answer.value("error", "").find(c.error), std::string::npos)
        << c.what << ": " << answer;
    // HTTP requires a 401 to name the scheme the client should use.
    if (c.status == 401) {
      EXPECT_EQ(response[http::field::www_authenticate], "Basic realm=\"smsotp-sandbox\"");
    }
  }
  // A refused send leaves no record.
  EXPECT_EQ(messages(sandbox).size(), accepted);
}

TEST(Sandbox, WithoutCredentialAnyBasicValueIsTaken) {
  const RunningSandbox sandbox;
  // With no credential set, even an empty value after the scheme passes, though the same header
  // gets 401 in the test above.
  for (const char* authorization : {"Basic abc", "Basic ", "Basic other=="}) {
    EXPECT_EQ(
        exchange(sandbox, send_request(body_for("Hi", {"+15550100"}), authorization)).result_int(),
        200u)
        << authorization;
  }
  // The scheme itself is still checked.
  EXPECT_EQ(
      exchange(sandbox, send_request(body_for("Hi", {"+15550100"}), "Token abc")).result_int(),
      401u);
}

TEST(Sandbox, MessagesListEverySendWithItsRawHeadersAndDeleteClearsThem) {
  const RunningSandbox sandbox;
  // One send to two recipients makes two messages, ids 1 and 2, with the same text. The raw send
  // below becomes id 3.
  exchange(sandbox, send_request(body_for("One \"1\"\n", {"+15550100", "+15550101"})));
  const std::string raw_body = body_for("Two", {"+15550102"});
  const std::string host = "localhost:" + std::to_string(sandbox.port());
  // Written byte by byte so that the odd header spellings, their order and the byte 0xFF reach the
  // sandbox unchanged. The literal is split after \xff because a following b would be read as
  // another hex digit. The query ?x=1 shows that the send path is matched without it.
  const auto raw = exchange_raw(
      sandbox,
      "POST /api/v2.04/send/sms?x=1 HTTP/1.1\r\nHost: " + host +
          "\r\nX-Raw: a\xff"
          "b\r\n"
          "authorization: Basic abc\r\nContent-TYPE: application/json\r\nContent-Length: " +
          std::to_string(raw_body.size()) + "\r\nConnection: close\r\n\r\n" + raw_body);
  EXPECT_EQ(raw.result_int(), 200u);

  const json list = messages(sandbox);
  ASSERT_EQ(list.size(), 3u);
  const struct {
    std::uint64_t id;
    const char* recipient;
    const char* text;
  } expected[] = {
      {1, "+15550100", "One \"1\"\n"}, {2, "+15550101", "One \"1\"\n"}, {3, "+15550102", "Two"}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(list[i]["id"], expected[i].id);
    EXPECT_EQ(list[i]["recipient"], expected[i].recipient);
    EXPECT_EQ(list[i]["text"], expected[i].text);
    EXPECT_EQ(list[i]["status"], 200);
    // 20 characters fit a time in whole seconds such as YYYY-MM-DDTHH:MM:SSZ: 10 for the date, 1
    // for T, 8 for the time and 1 for Z.
    EXPECT_EQ(list[i]["time"].get<std::string>().size(), 20u) << list[i]["time"];
  }
  // A list of name and value objects, since one JSON object could keep neither the order nor a
  // repeated name. JSON text must be valid UTF-8, so the byte 0xFF comes back as the replacement
  // character U+FFFD, the three bytes EF BF BD.
  const json raw_headers = json::array({
      {{"name", "Host"}, {"value", host}},
      {{"name", "X-Raw"},
       {"value",
        "a\xef\xbf\xbd"
        "b"}},
      {{"name", "authorization"}, {"value", "Basic abc"}},
      {{"name", "Content-TYPE"}, {"value", "application/json"}},
      {{"name", "Content-Length"}, {"value", std::to_string(raw_body.size())}},
      {{"name", "Connection"}, {"value", "close"}},
  });
  EXPECT_EQ(list[2]["headers"], raw_headers);

  const auto cleared = exchange(sandbox, HttpRequest(http::verb::delete_, "/messages", 11));
  EXPECT_EQ(cleared.result_int(), 200u);
  // The count is of messages, 3, not of the two sends. The extra parentheses keep the comma inside
  // the braces from splitting the macro's arguments.
  EXPECT_EQ(json::parse(cleared.body()), (json{{"deleted", 3}}));
  EXPECT_EQ(messages(sandbox), json::array());
  // Ids go on rising, so an id never names two messages.
  exchange(sandbox, send_request(body_for("Three", {"+15550103"})));
  // Ids 1 to 3 were used before the clearing, so the next message gets 4.
  EXPECT_EQ(messages(sandbox)[0]["id"], 4);
}

TEST(Sandbox, OtherPathsAndMethodsAreRefused) {
  const RunningSandbox sandbox;
  // An unknown path gives 404, and a known path with the wrong method gives 405 and the methods it
  // takes. /api/v2.04/send is only the beginning of the send path, so a prefix is not enough to
  // match. The send path itself is different: a GET there gets 400, as the first test shows.
  const struct {
    http::verb method;
    const char* target;
    unsigned status;
    const char* allow;
  } cases[] = {
      {http::verb::get, "/nothing", 404, ""},
      {http::verb::post, "/api/v2.04/send", 404, ""},
      {http::verb::post, "/messages", 405, "GET, DELETE"},
      {http::verb::delete_, "/", 405, "GET"},
  };
  for (const auto& c : cases) {
    const auto response = exchange(sandbox, HttpRequest(c.method, c.target, 11));
    EXPECT_EQ(response.result_int(), c.status) << c.target;
    // A header that is absent reads as empty, so the 404 cases also check that no Allow is sent.
    EXPECT_EQ(response[http::field::allow], c.allow) << c.target;
    EXPECT_TRUE(json::parse(response.body()).contains("error")) << c.target;
  }
}

TEST(Sandbox, UnreadableRequestsGetAJsonError) {
  const RunningSandbox sandbox;
  // The second case announces 2000000 bytes of body and sends none, so the refusal has to come
  // from the header alone; a server that waited for the body first would not answer it.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"not HTTP", "HELLO THERE\r\n\r\n"},
      {"body over the limit",
       "POST /api/v2.04/send/sms HTTP/1.1\r\nContent-Length: 2000000\r\n\r\n"},
      {"broken header", "GET / HTTP/1.1\r\nNo colon here\r\n\r\n"},
  };
  for (const auto& c : cases) {
    // Sent as raw bytes, since a request object could not express these malformed messages.
    const auto response = exchange_raw(sandbox, c.bytes);
    EXPECT_EQ(response.result_int(), 400u) << c.what;
    EXPECT_NE(json::parse(response.body())["error"].get<std::string>().find("unreadable request"),
              std::string::npos)
        << c.what;
  }
  EXPECT_EQ(get(sandbox, "/messages").result_int(), 200u) << "the sandbox still serves";
}

TEST(Sandbox, PageShowsMessagesNewestFirstWithEveryTextEscaped) {
  const RunningSandbox sandbox;
  const auto empty = get(sandbox, "/");
  EXPECT_NE(empty.body().find("No messages yet."), std::string::npos);
  exchange(sandbox, send_request(body_for("first", {"+15550100"})));
  // The text holds all five characters that HTML needs escaped: < > & and both quotes. A recipient
  // that is no phone number is still accepted and only gets a warning, which gives the page
  // another place to escape it.
  HttpRequest second = send_request(body_for("<script>alert(\"x&y\")</script>'", {"<img src=x>"}));
  second.set("X-Trace", "<b>\"t\"</b>");
  exchange(sandbox, second);

  const auto page = get(sandbox, "/");
  EXPECT_EQ(page.result_int(), 200u);
  EXPECT_EQ(page[http::field::content_type], "text/html; charset=utf-8");
  // The policy refuses everything by default and admits a script only by its hash, so a script
  // that slipped in through a message would not run. Only the start of the hash source is
  // compared.
  EXPECT_NE(page["Content-Security-Policy"].find("default-src 'none'; script-src 'sha256-"),
            std::string::npos);
  const std::string& html = page.body();
  // Each entry is a place where text from a send reaches the page, or a part the page must have.
  // The billing line belongs to the first message: its text, first, has 5 letters of one septet
  // each. The body entry begins with Destinations because the keys were sorted.
  const struct {
    const char* what;
    std::string text;
  } shown[] = {
      {"text", "&lt;script&gt;alert(&quot;x&amp;y&quot;)&lt;/script&gt;&#39;"},
      {"recipient", "&lt;img src=x&gt;"},
      {"warning", "recipient &quot;&lt;img src=x&gt;&quot; is not an E.164 number"},
      {"header", "<tr><th>X-Trace</th><td>&lt;b&gt;&quot;t&quot;&lt;/b&gt;</td></tr>"},
      {"body", "{&quot;MessageData&quot;:{&quot;Destinations&quot;:[{&quot;Recipient&quot;:"},
      {"billing", "GSM-7: 5 characters, 5 septets, 1 segment"},
      {"rows", "<details id=\"m2\">"},
      {"clear button", "<button id=\"clear\""},
      {"refresh without script", "<noscript><meta http-equiv=\"refresh\""},
  };
  for (const auto& s : shown) EXPECT_NE(html.find(s.text), std::string::npos) << s.what << html;
  EXPECT_EQ(html.find("<script"), html.rfind("<script")) << "the page's own script only";
  // The recipient appears in several places and one unescaped copy is enough to fail this. It also
  // means the page's own markup cannot use img, nor a plain b tag, without breaking these checks.
  EXPECT_EQ(html.find("<img"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  // Ids follow the order of arrival, so m2 is the later send and has to stand above m1.
  EXPECT_LT(html.find("id=\"m2\""), html.find("id=\"m1\"")) << "newest first";
  EXPECT_LT(html.find("<th>Content-Type</th>"), html.find("<th>Authorization</th>"))
      << "headers in the order received";
}

TEST(Sandbox, LogsEachMessageOnOneLineAndWarnsOfNumbersGatewaysReject) {
  const RunningSandbox sandbox;
  // The newline would split a log line in two if written as it is. The second recipient has a
  // space and no plus sign, so it draws the warning but is still accepted.
  exchange(sandbox, send_request(body_for("Code\n123", {"+15550100", "0150 1234"})));
  exchange(sandbox, send_request("{}"));
  // Log lines are written off the serving thread, so the last one may trail the answer.
  const std::string log = sandbox.log_once_it_holds("refused with 400: MessageData must be");
  // Z ends the time at the start of the line. The closing newline in the search text shows that
  // the line ends right after the message, with its own newline written as \x0A.
  EXPECT_NE(log.find("Z to +15550100 (GSM-7, 1 segment): Code\\x0A123\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("Z to 0150 1234 (GSM-7, 1 segment): Code\\x0A123\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("warning: recipient \"0150 1234\" is not an E.164 number"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("warning: recipient \"+15550100\""), std::string::npos) << log;
  EXPECT_NE(log.find("refused with 400: MessageData must be an object\n"), std::string::npos)
      << log;
}

TEST(Sandbox, AnswersSendsAsToldAndStillRecordsThem) {
  // Options are given both as one argument with an equals sign and as two arguments. A redirect
  // alone answers 307, and --status changes that to 302 in the last case.
  const struct {
    std::vector<std::string> args;
    unsigned status;
    std::string location;
  } cases[] = {
      {{"--status=503"}, 503, ""},
      {{"--status", "204"}, 204, ""},
      {{"--redirect", "http://127.0.0.1:9/next"}, 307, "http://127.0.0.1:9/next"},
      {{"--redirect=/next", "--status=302"}, 302, "/next"},
  };
  for (const auto& c : cases) {
    // A process for each case, because the options are fixed at its start; the list then holds
    // exactly the one send made here.
    const RunningSandbox sandbox(c.args);
    const auto response = exchange(sandbox, send_request(body_for("Hi", {"+15550100"})));
    EXPECT_EQ(response.result_int(), c.status) << c.args[0];
    EXPECT_EQ(response[http::field::location], c.location) << c.args[0];
    const json list = messages(sandbox);
    ASSERT_EQ(list.size(), 1u) << c.args[0];
    // The record keeps the status that was really answered, such as 503, and not a plain 200.
    EXPECT_EQ(list[0]["status"], c.status);
    // The checks still come first.
    EXPECT_EQ(exchange(sandbox, send_request("[]")).result_int(), 400u) << c.args[0];
  }
}

TEST(Sandbox, HttpsServesACertificateForEveryLoopbackNameSignedByThePrintedCa) {
  // Declared outside the block so that the path can still be looked up once the sandbox has ended.
  std::filesystem::path ca_file;
  {
    const RunningSandbox sandbox({"--https"});
    ASSERT_TRUE(sandbox.ca_file());
    ca_file = *sandbox.ca_file();
    EXPECT_TRUE(sandbox.base_url().starts_with("https://127.0.0.1:"));
    // The name is the one the certificate has to cover. All three work whichever address the
    // sandbox listens on, here 127.0.0.1.
    for (const char* name : {"127.0.0.1", "localhost", "::1"}) {
      EXPECT_EQ(exchange(sandbox, HttpRequest(http::verb::get, "/messages", 11), name).result_int(),
                200u)
          << name;
    }
    // example.com is not in the certificate, so the client gives up during the handshake. That
    // also produces the log line awaited next.
    EXPECT_ANY_THROW(
        exchange(sandbox, HttpRequest(http::verb::get, "/messages", 11), "example.com"));
    EXPECT_NE(sandbox.log_once_it_holds("TLS handshake failed").find("TLS handshake failed"),
              std::string::npos);
  }
  // Leaving the block stopped the sandbox. The parent folder is checked, not just the file, since
  // the whole folder was made for this run.
  EXPECT_FALSE(std::filesystem::exists(ca_file.parent_path())) << "its own folder goes with it";
}

TEST(Sandbox, CaFileGoesIntoANamedFolderThatStays) {
  const TempDir dir;
  const auto folder = dir.path() / "certs";
  {
    // The test does not create certs itself, so the sandbox has to make the folder it is given.
    const RunningSandbox sandbox({"--https", "--cert-dir", folder.string()});
    EXPECT_EQ(sandbox.ca_file(), folder / "ca.pem");
    EXPECT_TRUE(std::filesystem::exists(folder / "ca.pem"));
  }
  EXPECT_TRUE(std::filesystem::exists(folder));
  // Only the file is removed at the end; the folder the user named is left in place.
  EXPECT_FALSE(std::filesystem::exists(folder / "ca.pem"));
}

TEST(Sandbox, ListensOnIpv6LoopbackWhenAsked) {
  const RunningSandbox sandbox({"--bind", "::1"});
  // A URL needs brackets around an IPv6 address, while host() returns it without them for
  // connecting.
  EXPECT_TRUE(sandbox.base_url().starts_with("http://[::1]:")) << sandbox.base_url();
  EXPECT_EQ(get(sandbox, "/messages").result_int(), 200u);
}

TEST(Sandbox, CommandLineFaultsAndBusyPortsEndTheProgram) {
  // Started first and kept alive to the end, because the last case needs a port that is really
  // taken.
  const RunningSandbox busy;
  const auto program = built_program("tools/sandbox/smsotp-sandbox");
  // The exit status tells the kinds of end apart: 0 for information asked for, 2 for a fault in
  // the command line, 1 for a failure to listen.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{"--help"}, 0, "Usage: smsotp-sandbox [OPTION]...", ""},
      {{"--version"}, 0, "smsotp-sandbox ", ""},
      {{"--bind=0.0.0.0"}, 2, "", "smsotp-sandbox: invalid bind address '0.0.0.0'"},
      {{"--port", std::to_string(busy.port())},
       1,
       "",
       "smsotp-sandbox: cannot listen on 127.0.0.1:" + std::to_string(busy.port())},
  };
  for (const auto& c : cases) {
    const auto r = run_program(program, {.args = c.args});
    EXPECT_EQ(r.status, c.status) << c.args[0];
    // Both outputs are compared by their beginning, so an empty expected text leaves that stream
    // unchecked.
    EXPECT_TRUE(r.out.starts_with(c.out)) << r.out;
    EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
  }
}

}  // namespace
}  // namespace smsotp::testing

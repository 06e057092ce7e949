/*
 * Turns one parsed request into a response and the lines to log. handle_request checks the Host
 * header, then chooses by path: handle_send judges a send and stores one message for each
 * recipient, /messages lists or clears the store, and / shows the page. The list and the page go
 * through shared_page, where the PendingAnswers budget may turn them into a 503. All responses
 * start in respond(), and callers add further headers to what it returns. State lives in the store
 * and in the pending answers, both passed in by the caller.
 */
#include "tools/sandbox/router.h"

#include <fmt/format.h>

#include <charconv>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <variant>

#include "common/ascii.h"
#include "tools/sandbox/e164.h"
#include "tools/sandbox/html_page.h"
#include "tools/sandbox/send_check.h"
#include "tools/sandbox/sms_segments.h"
#include "tools/sandbox/views.h"

namespace smsotp::sandbox {

namespace http = boost::beast::http;

namespace {

Response respond(unsigned status, std::string_view content_type, std::string body) {
  Response response{static_cast<http::status>(status), 11};
  response.set(http::field::server, "smsotp-sandbox");
  response.set(http::field::content_type, content_type);
  response.set("X-Content-Type-Options", "nosniff");
  // These statuses carry no body in HTTP, whatever --status asks for.
  if (status != 204 && status != 304) {
    // A page is built in a string that grew as it went; what it holds is all that is kept.
    body.shrink_to_fit();
    response.body() = std::make_shared<const std::string>(std::move(body));
  }
  // Must follow the body, since it derives Content-Length from the body's size and throws if a 204
  // or 304 carries one. Callers may add headers afterwards but must leave the body alone.
  response.prepare_payload();
  return response;
}

Response json_response(unsigned status, const nlohmann::ordered_json& document) {
  // Compact output. Error texts can quote bytes a client sent, and with `replace` invalid UTF-8
  // becomes U+FFFD where the default would throw.
  return respond(status, "application/json",
                 document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

Response error_response(unsigned status, std::string_view error) {
  return json_response(status, {{"error", error}});
}

// HTTP requires a 405 to name the permitted methods in Allow.
Response method_not_allowed(std::string_view allowed) {
  Response response = error_response(405, fmt::format("allowed methods: {}", allowed));
  response.set(http::field::allow, allowed);
  return response;
}

// The view points into the request and must not outlive it. An absent header gives nullopt, an
// empty one an empty view; of repeated headers the first is returned.
std::optional<std::string_view> header(const Request& request, http::field field) {
  const auto it = request.find(field);
  if (it == request.end()) return std::nullopt;
  return std::string_view(it->value().data(), it->value().size());
}

// Copies the fields in the request's order, repeated names included.
HeaderLines header_lines(const Request& request) {
  HeaderLines lines;
  for (const auto& field : request) {
    lines.emplace_back(std::string(field.name_string()), std::string(field.value()));
  }
  return lines;
}

// "127.0.0.1:PORT", "[::1]:PORT" or "localhost:PORT", in any case; the port may be left out
// where it is the scheme's own.
bool is_loopback_authority(std::string_view authority, const Behaviour& behaviour) {
  const std::string name = ascii::lowered(authority);
  const std::uint16_t default_port = behaviour.https ? 443 : 80;
  // The whole string must match. On port 8025, "LOCALHOST:8025" passes while "localhost" and
  // "localhost:80250" do not; on port 80 without HTTPS, both "localhost" and "localhost:80" pass.
  for (const char* host : {"127.0.0.1", "[::1]", "localhost"}) {
    if (name == fmt::format("{}:{}", host, behaviour.port)) return true;
    if (behaviour.port == default_port && name == host) return true;
  }
  return false;
}

bool is_own_origin(std::string_view origin, const Behaviour& behaviour) {
  const std::string_view scheme = behaviour.https ? "https://" : "http://";
  return origin.starts_with(scheme) &&
         is_loopback_authority(origin.substr(scheme.size()), behaviour);
}

struct HostRefusal {
  unsigned status;
  std::string error;
};

// A request names one host (RFC 9112, section 3.2): with two, which one counts would depend on
// who reads it.
std::optional<HostRefusal> check_host(const Request& request, const Behaviour& behaviour) {
  const auto count = request.count(http::field::host);
  if (count == 0) return HostRefusal{400, "the Host header is missing"};
  if (count > 1) return HostRefusal{400, "the request has more than one Host header"};
  // The count is exactly one here, so the header is present and can be dereferenced.
  const auto host = *header(request, http::field::host);
  if (is_loopback_authority(host, behaviour)) return std::nullopt;
  return HostRefusal{421, fmt::format("this server answers only to 127.0.0.1:{0}, [::1]:{0} and "
                                      "localhost:{0}, not to \"{1}\"",
                                      behaviour.port, clipped_printable(host, 100))};
}

// A refused send stores nothing and logs one line. An accepted one is stored before the answer is
// built, so a send that gets a configured error status is still kept.
Handled handle_send(const Request& request, const Behaviour& behaviour, MessageStore& store,
                    std::chrono::system_clock::time_point now) {
  const std::string method(request.method_string());
  SendVerdict verdict = check_send({.method = method,
                                    .content_type = header(request, http::field::content_type),
                                    .authorization = header(request, http::field::authorization),
                                    .body = request.body()},
                                   behaviour.credential, behaviour.max_recipients);
  if (const auto* refusal = std::get_if<Refusal>(&verdict)) {
    Handled handled{error_response(refusal->status, refusal->error),
                    {fmt::format("{} refused with {}: {}", utc_timestamp(now), refusal->status,
                                 refusal->error)}};
    // A 401 has to say which authentication scheme is expected.
    if (refusal->status == 401) {
      handled.response.set(http::field::www_authenticate, "Basic realm=\"smsotp-sandbox\"");
    }
    return handled;
  }
  auto& submission = std::get<Submission>(verdict);
  // A configured status wins over the redirect's 307, which wins over 200. A 307 makes the client
  // repeat the same method and body at the new place.
  const unsigned status = behaviour.status.value_or(behaviour.redirect ? 307 : 200);
  // Counted before the text is moved into the Send below; afterwards there would be nothing
  // reliable to count.
  const SmsCount count = count_sms(submission.text);
  // One immutable Send is shared by the messages of all its recipients, so the text, body and
  // headers are held once however many there are.
  const auto send = std::make_shared<const Send>(Send{.time = now,
                                                      .text = std::move(submission.text),
                                                      .body = request.body(),
                                                      .headers = header_lines(request),
                                                      .status = status,
                                                      .count = count});
  Handled handled;
  auto ids = nlohmann::ordered_json::array();
  const SendLogLines log(*send);
  for (auto& recipient : submission.recipients) {
    const auto& stored = store.add(send, std::move(recipient));
    ids.push_back(stored.id);
    const std::string shown = shown_recipient(stored.recipient);
    handled.log.push_back(log.line(shown));
    // A number outside E.164 only adds a warning to the log; the message is stored and its id
    // returned like the others.
    if (!is_e164(stored.recipient)) {
      handled.log.push_back(fmt::format("{} warning: {}", utc_timestamp(now), e164_warning(shown)));
    }
  }
  // Tested before the status range, so a configured status of 302 together with a redirect answers
  // 302 with the Location.
  if (behaviour.redirect) {
    handled.response = json_response(status, {{"location", *behaviour.redirect}});
    handled.response.set(http::field::location, *behaviour.redirect);
  } else if (status >= 200 && status <= 299) {
    handled.response = json_response(status, {{"accepted", std::move(ids)}});
  } else {
    handled.response =
        error_response(status, fmt::format("the sandbox answers every send with {}", status));
  }
  return handled;
}

struct PageQuery {
  std::uint64_t after = 0;
  std::size_t limit = defaults::kPageLimit;
};

constexpr std::size_t kMaxLimit = 1000;
// Past this a page ends early, so that one answer stays a few MiB however long the texts are.
constexpr std::size_t kPageBytes = std::size_t{8} << 20;

// Returns the page, or the text of the error. "after=12&limit=5" is cut at '&' into two pairs,
// each split at its first '='. Unknown names are ignored, a repeated name takes its last value,
// and names left out keep their defaults. Nothing is percent-decoded.
std::variant<PageQuery, std::string> read_page_query(std::string_view query) {
  PageQuery page;
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const auto eq = pair.find('=');
    const std::string_view name = pair.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? "" : pair.substr(eq + 1);
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // True only if the entire value is a number that fits: "", "12x", "-1" and anything above 64
    // bits all fail.
    const bool whole = !value.empty() && error == std::errc{} && end == value.data() + value.size();
    if (name == "after") {
      if (!whole) return std::string("after must be a message id");
      page.after = number;
    } else if (name == "limit") {
      if (!whole || number == 0 || number > kMaxLimit) {
        return fmt::format("limit must be a whole number from 1 to {}", kMaxLimit);
      }
      page.limit = static_cast<std::size_t>(number);
    }
  }
  return page;
}

// `messages` are the page's, as the store gives them for `limit`.
Response list_messages(std::span<const StoredMessage* const> messages, std::size_t limit,
                       const MessageStore& store) {
  // The text may stop at the byte limit, 8,388,608, so json.count can be smaller than the number
  // of messages passed in.
  auto json = messages_json(messages, kPageBytes);
  Response response = respond(200, "application/json", std::move(json.text));
  response.set("X-Total-Count", std::to_string(store.size()));
  response.set("X-Dropped-Count", std::to_string(store.dropped()));
  if (json.count > 0) {
    // The next page starts after the last message actually written, not the last one fetched. If
    // 100 were fetched and 40 fitted, the link names the 40th, and the other 60 follow. The lookup
    // for one more message keeps the link off the final page.
    const auto last = messages[json.count - 1]->id;
    if (!store.page_after(last, 1).empty()) {
      response.set(http::field::link,
                   fmt::format("</messages?after={}&limit={}>; rel=\"next\"", last, limit));
    }
  }
  return response;
}

Response inbox_page(const Behaviour& behaviour, const MessageStore& store,
                    const Counters& counters) {
  const PageFacts facts{.send_url = behaviour.base_url + behaviour.send_path,
                        .kept = store.size(),
                        .dropped_messages = store.dropped(),
                        .dropped_log_lines = counters.dropped_log_lines};
  Response response =
      respond(200, "text/html; charset=utf-8", html_page(store.newest(kPageMessages), facts));
  response.set("Content-Security-Policy", page_security_policy());
  return response;
}

// 503, for a client to try again in a second.
Handled too_busy(std::string_view error, std::chrono::system_clock::time_point now) {
  Handled handled{error_response(503, error),
                  {fmt::format("{} refused with 503: {}", utc_timestamp(now), error)}};
  handled.response.set(http::field::retry_after, "1");
  return handled;
}

// A page from `answers`, or 503 while the answers that clients have not taken yet hold too much.
Handled shared_page(PendingAnswers& answers, const std::string& key, std::size_t size_bound,
                    const std::function<Response()>& build,
                    std::chrono::system_clock::time_point now) {
  // An empty result from `answers` means there is no room. A page that is given out logs nothing,
  // while the refusal logs a line.
  if (auto answer = answers.share(key, size_bound, build)) return {std::move(*answer), {}};
  return too_busy("too many answers are waiting for their clients to read them; try again shortly",
                  now);
}

}  // namespace

Response bad_request(std::string_view error) {
  return error_response(400, error);
}

Handled refuse_upload(std::chrono::system_clock::time_point now) {
  Handled handled = too_busy("too many request bodies are under way; try again shortly", now);
  // The body has not been read, and on a kept connection its bytes would stand where the next
  // request is expected.
  handled.response.keep_alive(false);
  return handled;
}

Handled handle_request(const Request& request, const Behaviour& behaviour, MessageStore& store,
                       PendingAnswers& answers, std::chrono::system_clock::time_point now,
                       const Counters& counters) {
  // Comes before any look at the path, so sends, deletions and even 404s are all subject to it.
  if (const auto refusal = check_host(request, behaviour)) {
    return {error_response(refusal->status, refusal->error),
            {fmt::format("{} refused with {}: {}", utc_timestamp(now), refusal->status,
                         refusal->error)}};
  }
  // "/messages?after=7" splits into the path "/messages" and the query "after=7". Without a '?'
  // the path is the whole target and the query is empty.
  const std::string_view target(request.target().data(), request.target().size());
  const auto question = target.find('?');
  const std::string_view path = target.substr(0, question);
  const std::string_view query =
      question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
  const auto method = request.method();
  // Compared first and for every method, since check_send judges the method itself. A send path
  // set to "/messages" would therefore hide the list.
  if (path == behaviour.send_path) return handle_send(request, behaviour, store, now);
  if (path == "/messages") {
    if (method == http::verb::get) {
      const auto page = read_page_query(query);
      if (const auto* error = std::get_if<std::string>(&page)) {
        return {error_response(400, *error), {}};
      }
      const auto& [after, limit] = std::get<PageQuery>(page);
      const auto messages = store.page_after(after, limit);
      // The key names all that decides the body: the store's version, `after` and `limit`. Leaving
      // one out could hand a client a page made for another request. The builder refers to locals
      // of this call, so it must not be kept beyond it.
      return shared_page(
          answers, fmt::format("/messages {} {} {}", store.version(), after, limit),
          messages_json_bound(messages),
          [&, limit = limit] { return list_messages(messages, limit, store); }, now);
    }
    if (method == http::verb::delete_) {
      // Browsers name the page that sends a DELETE; only the sandbox's own page may clear it.
      const auto origin = header(request, http::field::origin);
      // A DELETE without an Origin goes through, which lets command-line clients clear the store;
      // one that names a foreign origin is refused and logged.
      if (origin && !is_own_origin(*origin, behaviour)) {
        return {error_response(403, "only the sandbox's own page may clear the messages"),
                {fmt::format("{} refused with 403: DELETE /messages from {}", utc_timestamp(now),
                             clipped_printable(*origin, 100))}};
      }
      const auto removed = store.clear();
      return {json_response(200, {{"deleted", removed}}),
              {fmt::format("{} cleared {} messages", utc_timestamp(now), removed)}};
    }
    return {method_not_allowed("GET, DELETE"), {}};
  }
  // The page also reports dropped log lines, which the store's version does not cover, so that
  // count is part of the key.
  if (path == "/") {
    if (method != http::verb::get) return {method_not_allowed("GET"), {}};
    // Its size is not worked out ahead: the page is the budget's to allow.
    return shared_page(
        answers, fmt::format("/ {} {}", store.version(), counters.dropped_log_lines),
        std::numeric_limits<std::size_t>::max(),
        [&] { return inbox_page(behaviour, store, counters); }, now);
  }
  // The path may hold arbitrary bytes; json_response replaces those that are not valid UTF-8.
  return {error_response(404, fmt::format("nothing at {}", path)), {}};
}

}  // namespace smsotp::sandbox

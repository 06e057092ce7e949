#pragma once
// Answers one HTTP request: the send path, /messages and the page at "/". No I/O: what should be
// logged comes back with the response.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/sandbox/defaults.h"
#include "tools/sandbox/http_message.h"
#include "tools/sandbox/message_store.h"
#include "tools/sandbox/pending_answers.h"

namespace smsotp::sandbox {

struct Behaviour {
  std::string send_path;
  std::optional<std::string> credential;
  std::optional<unsigned> status;
  std::optional<std::string> redirect;
  std::size_t max_recipients = defaults::kMaxRecipients;
  bool https = false;
  std::uint16_t port = 0;  // the one listened on; requests must name it in Host
  std::string base_url;    // "http://127.0.0.1:8025", for the page
};

struct Handled {
  Response response;
  std::vector<std::string> log;  // lines for the console, without line ends
};

// What the page reports beyond the store.
struct Counters {
  std::uint64_t dropped_log_lines = 0;
};

// A request whose Host is not a loopback name with the listening port gets 421: a page loaded
// under another name that resolves to loopback must not read the messages and their headers. A
// request without a Host, or with more than one, gets 400. The pages (GET /messages and GET /)
// come from `answers`, and get 503 while it has no room for another.
Handled handle_request(const Request& request, const Behaviour& behaviour, MessageStore& store,
                       PendingAnswers& answers, std::chrono::system_clock::time_point now,
                       const Counters& counters = {});

// The answer to a request that could not be read as HTTP at all.
Response bad_request(std::string_view error);

// The answer to a request whose body the upload budget has no room for: 503, and the connection
// closes rather than take the body in.
Handled refuse_upload(std::chrono::system_clock::time_point now);

}  // namespace smsotp::sandbox

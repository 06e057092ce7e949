// Arbitrary bytes as a request to the sandbox, read by the parser it serves with and cut into
// pieces as a connection might deliver them; a whole request goes through the router, and the
// store it fills is then listed and shown. The bytes also go to the send check as a body.
#include <boost/asio/buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tools/sandbox/router.h"
#include "tools/sandbox/send_check.h"

namespace {

namespace http = boost::beast::http;
using namespace smsotp::sandbox;

// Reads one request the way the server does; nullopt when the bytes do not make one.
std::optional<Request> read_request(std::string_view bytes, std::size_t piece) {
  http::request_parser<http::string_body> parser;
  parser.body_limit(kBodyLimit);
  boost::system::error_code error;
  std::size_t at = 0;
  while (!parser.is_done() && at < bytes.size()) {
    const auto end = std::min(bytes.size(), at + piece);
    const auto used = parser.put(boost::asio::buffer(bytes.data() + at, end - at), error);
    if (error == http::error::need_more) {
      error = {};
      // The parser takes nothing until a whole line is there: hand it more at once.
      if (used == 0) {
        if (end == bytes.size()) break;
        piece *= 2;
        continue;
      }
    }
    if (error) return std::nullopt;
    at += used;
  }
  if (!parser.is_done()) {
    parser.put_eof(error);
    if (error || !parser.is_done()) return std::nullopt;
  }
  return parser.release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  check_send({.method = "POST",
              .content_type = "application/json",
              .authorization = "Basic x",
              .body = bytes},
             std::nullopt, 3);

  const auto request = read_request(bytes, piece);
  if (!request) return 0;
  const Behaviour behaviour{.send_path = "/api/v2.04/send/sms",
                            .credential = std::nullopt,
                            .status = std::nullopt,
                            .redirect = std::nullopt,
                            .max_recipients = 4,
                            .https = false,
                            .port = 8025,
                            .base_url = "http://127.0.0.1:8025"};
  MessageStore store({.max_messages = 6, .max_bytes = 1 << 16});
  // Small enough that the pages below may find it spent.
  PendingAnswers answers(1 << 12);
  const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
  // Twice, so that the second send may push the first out of the small store. The first answer
  // is kept, as by a client that does not read it: the second may share it, and the pages below
  // may find the budget spent.
  const auto first = handle_request(*request, behaviour, store, answers, now);
  handle_request(*request, behaviour, store, answers, now);
  for (const char* target : {"/messages", "/messages?after=1&limit=2", "/"}) {
    Request listing(http::verb::get, target, 11);
    listing.set(http::field::host, "127.0.0.1:8025");
    handle_request(listing, behaviour, store, answers, now, {.dropped_log_lines = 1});
  }
  return 0;
}

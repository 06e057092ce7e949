#include "tools/sandbox/serve_requests.h"

#include <fmt/format.h>

#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <optional>

namespace smsotp::sandbox {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;

// Holds a request head whole (the parser allows 8 KiB) and the bytes that follow it; a body goes
// on into its own string, a read's worth at a time.
constexpr std::size_t kReadBufferBytes = 16 * 1024;

// The most a body may grow to once its head is read: the declared length, else (chunked) what a
// string that grows by doubling may take to hold up to the limit.
std::size_t body_bound(const http::request_parser<http::string_body>& parser) {
  if (const auto length = parser.content_length()) return static_cast<std::size_t>(*length);
  return 2 * kBodyLimit;
}

}  // namespace

boost::asio::awaitable<void> serve_requests(Connection& connection, ServerState& state) {
  beast::flat_buffer buffer(kReadBufferBytes);
  const auto idle = state.settings.idle_timeout;
  for (;;) {
    http::request_parser<http::string_body> parser;
    parser.body_limit(kBodyLimit);
    connection.expires_after(idle);
    auto [read_error, head_size] =
        co_await http::async_read_header(connection, buffer, parser, kAwaitTuple);
    std::optional<UploadBudget::Claim> upload;
    if (!read_error && !parser.is_done()) {
      upload = state.uploads.claim(body_bound(parser));
      if (!upload) {
        const Handled refused = refuse_upload(std::chrono::system_clock::now());
        for (const auto& line : refused.log) state.log.write(line);
        co_await http::async_write(connection, refused.response, kAwaitTuple);
        co_return;
      }
      const auto [body_error, body_size] =
          co_await http::async_read(connection, buffer, parser, kAwaitTuple);
      read_error = body_error;
    }
    // A client that goes without starting another request is done, whether it closed the
    // connection in an orderly way or not; one that stalls is cut off.
    if (read_error && (!parser.got_some() || read_error == beast::error::timeout)) co_return;
    if (read_error) {
      state.log.write(fmt::format("{} unreadable request: {}", now_text(), read_error.message()));
      Response response = bad_request(fmt::format("unreadable request: {}", read_error.message()));
      response.keep_alive(false);
      co_await http::async_write(connection, response, kAwaitTuple);
      co_return;
    }
    Handled handled;
    {
      // Only the answer stays while the client takes it, not the request it answers.
      const Request request = parser.release();
      handled = handle_request(request, state.settings.behaviour, state.store, state.answers,
                               std::chrono::system_clock::now(),
                               {.dropped_log_lines = state.log.dropped()});
      handled.response.keep_alive(request.keep_alive());
    }
    upload.reset();
    buffer.shrink_to_fit();
    for (const auto& line : handled.log) state.log.write(line);
    connection.expires_after(idle);
    const auto [write_error, write_size] =
        co_await http::async_write(connection, handled.response, kAwaitTuple);
    if (write_error || !handled.response.keep_alive()) co_return;
  }
}

}  // namespace smsotp::sandbox

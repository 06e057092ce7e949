#pragma once
// One connection's requests, over plain TCP or a TLS layer's stream alike: read, answered, logged,
// until the client is done, stalls or the answer cannot be written.

#include <fmt/format.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <chrono>
#include <memory>
#include <string>

#include "tools/sandbox/server.h"
#include "tools/sandbox/views.h"

namespace smsotp::sandbox {

inline constexpr auto kAwaitTuple = boost::asio::as_tuple(boost::asio::use_awaitable);

inline std::string now_text() {
  return utc_timestamp(std::chrono::system_clock::now());
}

// `Stream`'s lowest layer is a beast::tcp_stream, whose expiry bounds each read and write.
template <class Stream>
boost::asio::awaitable<void> serve_requests(Stream& stream,
                                            std::shared_ptr<Server::Shared> shared) {
  namespace beast = boost::beast;
  namespace http = beast::http;
  beast::flat_buffer buffer;
  const auto idle = shared->settings.idle_timeout;
  for (;;) {
    http::request_parser<http::string_body> parser;
    parser.body_limit(kBodyLimit);
    beast::get_lowest_layer(stream).expires_after(idle);
    const auto [read_error, read_size] =
        co_await http::async_read(stream, buffer, parser, kAwaitTuple);
    // A client that goes without starting another request is done, whether it closed the
    // connection in an orderly way or not; one that stalls is cut off.
    if (read_error && (!parser.got_some() || read_error == beast::error::timeout)) co_return;
    if (read_error) {
      shared->log.write(fmt::format("{} unreadable request: {}", now_text(), read_error.message()));
      Response response = bad_request(fmt::format("unreadable request: {}", read_error.message()));
      response.keep_alive(false);
      co_await http::async_write(stream, response, kAwaitTuple);
      co_return;
    }
    Handled handled;
    {
      // Only the answer stays while the client takes it, not the request it answers.
      const Request request = parser.release();
      handled = handle_request(request, shared->settings.behaviour, shared->store, shared->answers,
                               std::chrono::system_clock::now(),
                               {.dropped_log_lines = shared->log.dropped()});
      handled.response.keep_alive(request.keep_alive());
    }
    buffer.shrink_to_fit();
    for (const auto& line : handled.log) shared->log.write(line);
    beast::get_lowest_layer(stream).expires_after(idle);
    const auto [write_error, write_size] =
        co_await http::async_write(stream, handled.response, kAwaitTuple);
    if (write_error || !handled.response.keep_alive()) co_return;
  }
}

}  // namespace smsotp::sandbox

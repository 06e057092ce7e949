#pragma once
// What follows a final response head, read for a trace or a JSON result once the outcome is
// settled: never more than its framing, the peer's close, ResponseBody::kBodyLimit or a short
// wait allow.

#include <fmt/format.h>

#include <array>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "gateway/exchange.h"
#include "gateway/exchange_trace.h"
#include "gateway/response_head.h"
#include "trace/trace.h"

namespace smsotp::gateway {

// "1 s", "0.7 s": the wait a body was given.
inline std::string seconds_text(std::chrono::steady_clock::duration wait) {
  const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count() / 100;
  return tenths % 10 == 0 ? fmt::format("{} s", tenths / 10)
                          : fmt::format("{}.{} s", tenths / 10, tenths % 10);
}

// What follows the final head, after the outcome is settled: as far as its framing, the peer's
// close, the size limit or `wait` allow. A peer that sends nothing more cannot hold the run: when
// the wait is over, the socket's pending read is cancelled. The timer and this read run on the
// exchange's strand, so they share their flags without a lock.
template <class Stream>
boost::asio::awaitable<ResponseBody> read_body(Stream& stream, ResponseHeadReader& reader,
                                               std::chrono::steady_clock::duration wait,
                                               trace::Trace& trace) {
  constexpr std::size_t kLimit = ResponseBody::kBodyLimit;
  ResponseBody body{reader.content_type(), {}, false};
  BodyState state = reader.feed_body({}, body.bytes, kLimit);
  struct Watch {
    typename Stream::lowest_layer_type* socket;
    bool ran_out = false;
  };
  const auto watch = std::make_shared<Watch>(Watch{&stream.lowest_layer()});
  if (state == BodyState::kMore && body.bytes.size() < kLimit) {
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, wait);
    timer.async_wait([watch](boost::system::error_code error) {
      if (error || !watch->socket) return;
      watch->ran_out = true;
      boost::system::error_code ignored;
      watch->socket->cancel(ignored);
    });
    std::array<char, 16 * 1024> buffer;
    while (state == BodyState::kMore && body.bytes.size() < kLimit) {
      auto [error, got] = co_await stream.async_read_some(
          boost::asio::buffer(buffer), boost::asio::as_tuple(boost::asio::use_awaitable));
      if (got > 0) state = reader.feed_body({buffer.data(), got}, body.bytes, kLimit);
      if (error) {
        if (error == boost::asio::error::eof && state == BodyState::kMore)
          state = reader.finish_body();
        break;
      }
    }
    watch->socket = nullptr;
    timer.cancel();
  }
  body.complete = state == BodyState::kComplete;
  if (trace.on()) {
    const BodyFraming framing = reader.framing();
    const bool capped = !body.complete && body.bytes.size() >= kLimit;
    if (!body.bytes.empty()) trace.received(body.bytes, trace::Cut{false, !body.complete});
    const std::optional<std::string> waited =
        watch->ran_out ? std::optional(seconds_text(wait)) : std::nullopt;
    trace.note(body_summary(framing, body.bytes.size(), body.complete, capped, waited));
  }
  co_return body;
}

}  // namespace smsotp::gateway

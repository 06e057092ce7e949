#include "gateway/response_head.h"

#include <algorithm>
#include <array>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>

namespace smsotp::gateway {

namespace http = boost::beast::http;

struct ResponseHeadReader::Parser {
  // A buffer body holds nothing of its own: the head costs no allocation for the body it
  // announces, and a body read later lands in the caller's buffer.
  http::response_parser<http::buffer_body> head;

  explicit Parser(std::uint32_t header_limit) {
    head.header_limit(header_limit);
    // The outcome never depends on the body, so its announced size must not fail the head.
    head.body_limit(boost::none);
  }
};

namespace {

HeadFault fault_of(const boost::system::error_code& ec) {
  if (ec == http::error::header_limit) return HeadFault::kTooLarge;
  if (ec == http::error::bad_status) return HeadFault::kBadStatus;
  if (ec == http::error::bad_version) return HeadFault::kBadVersion;
  if (ec == http::error::partial_message || ec == http::error::end_of_stream) {
    return HeadFault::kClosedEarly;
  }
  return HeadFault::kBadHeader;
}

// "HTTP/1.1 200" CRLF, without the blank before the empty reason, is common enough in the wild
// that refusing it would turn a delivered message into a reported failure. Beast insists on the
// blank, so it is put in before the head is parsed.
constexpr std::size_t kReasonBlankAt = 12;

bool add_missing_reason_blank(std::string& head) {
  constexpr std::size_t kCode = 9, kEnd = kReasonBlankAt;
  if (head.size() < kEnd + 2 || head.compare(0, 5, "HTTP/") != 0 || head[kCode - 1] != ' ' ||
      head.compare(kEnd, 2, "\r\n") != 0) {
    return false;
  }
  for (std::size_t i = kCode; i < kEnd; ++i) {
    if (head[i] < '0' || head[i] > '9') return false;
  }
  head.insert(kEnd, 1, ' ');
  return true;
}

bool is_informational(unsigned status) {
  return status >= 100 && status <= 199 && status != 101;
}

}  // namespace

ResponseHeadReader::ResponseHeadReader() : parser_(std::make_unique<Parser>(kHeadLimit)) {}
ResponseHeadReader::~ResponseHeadReader() = default;

std::optional<HeadResult> ResponseHeadReader::feed(std::string_view bytes) {
  pending_.append(bytes);
  while (parsed_ < pending_.size()) {
    // The parser takes a status line only whole, so until it has taken one the blank can go in.
    if (parsed_ == 0 && !blank_added_) blank_added_ = add_missing_reason_blank(pending_);
    boost::system::error_code ec;
    const std::size_t used = parser_->head.put(
        boost::asio::buffer(pending_.data() + parsed_, pending_.size() - parsed_), ec);
    parsed_ += used;
    heads_left_ -= static_cast<std::uint32_t>(std::min<std::size_t>(used, heads_left_));
    if (ec == http::error::need_more) return std::nullopt;
    if (ec) return fail(fault_of(ec));
    if (!parser_->head.is_header_done()) {
      if (used == 0) return std::nullopt;
      continue;
    }

    const auto& message = parser_->head.get();
    if (message.version() != 10 && message.version() != 11) return fail(HeadFault::kBadVersion);
    // The parser takes any three digits; a status code starts at 100.
    const unsigned status = message.result_int();
    if (status < 100 || status > 999) return fail(HeadFault::kBadStatus);
    earlier_ += parsed_ - (blank_added_ ? 1 : 0);
    pending_.erase(0, parsed_);
    parsed_ = 0;
    blank_added_ = false;
    if (is_informational(status)) {
      // What is left of the budget bounds the next head; an empty budget fails it at once.
      limit_ = std::min(kHeadLimit, heads_left_);
      parser_ = std::make_unique<Parser>(limit_);
      continue;
    }
    FinalHead head{static_cast<std::uint16_t>(status), std::nullopt};
    if (const auto it = message.find(http::field::location); it != message.end()) {
      head.location = std::string(it->value());
    }
    return head;
  }
  return std::nullopt;
}

HeadResult ResponseHeadReader::finish() {
  return fail(HeadFault::kClosedEarly);
}

HeadResult ResponseHeadReader::fail(HeadFault fault) {
  stopped_at_ = parsed_;
  // Shown as it came: without the blank that was put in for the parser.
  if (blank_added_) {
    pending_.erase(kReasonBlankAt, 1);
    if (stopped_at_ > kReasonBlankAt) --stopped_at_;
    blank_added_ = false;
  }
  return failure(fault);
}

FailedHead ResponseHeadReader::failed_head() const {
  return {pending_, stopped_at_, limit_, limit_ < kHeadLimit, earlier_};
}

BodyFraming ResponseHeadReader::framing() const {
  const auto& parser = parser_->head;
  BodyFraming framing;
  framing.chunked = parser.chunked();
  if (const auto length = parser.content_length()) framing.length = *length;
  framing.none = parser.is_done() && !framing.chunked;
  return framing;
}

std::string ResponseHeadReader::content_type() const {
  const auto& message = parser_->head.get();
  const auto it = message.find(http::field::content_type);
  return it == message.end() ? std::string() : std::string(it->value());
}

BodyState ResponseHeadReader::feed_body(std::string_view bytes, std::string& body,
                                        std::size_t limit) {
  auto& parser = parser_->head;
  pending_.append(bytes);
  std::array<char, 16 * 1024> buffer;
  while (!parser.is_done() && body.size() < limit && !pending_.empty()) {
    auto& sink = parser.get().body();
    const std::size_t room = std::min(buffer.size(), limit - body.size());
    sink.data = buffer.data();
    sink.size = room;
    boost::system::error_code ec;
    const std::size_t used = parser.put(boost::asio::buffer(pending_.data(), pending_.size()), ec);
    pending_.erase(0, used);
    body.append(buffer.data(), room - sink.size);
    if (ec == http::error::need_more) return BodyState::kMore;
    if (ec && ec != http::error::need_buffer) return BodyState::kBroken;
    if (used == 0 && sink.size == room && !parser.is_done()) return BodyState::kMore;
  }
  return parser.is_done() ? BodyState::kComplete : BodyState::kMore;
}

BodyState ResponseHeadReader::finish_body() {
  auto& parser = parser_->head;
  if (parser.is_done()) return BodyState::kComplete;
  boost::system::error_code ec;
  parser.put_eof(ec);
  return !ec && parser.is_done() ? BodyState::kComplete : BodyState::kBroken;
}

}  // namespace smsotp::gateway

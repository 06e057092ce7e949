#pragma once
// Reads the gateway's response head from the bytes of the connection, as they arrive.
// Informational heads (100, 102 to 199) are skipped; 101 and every status from 200 are final.
// Nothing after the final head is looked at unless asked for: the outcome is settled by the head,
// and only a trace or a JSON result reads on into the body, with the same parser.
// A head is held from its first byte until it is complete, so that a head that fails can be shown
// as it came; nothing beyond the head in progress is kept.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace smsotp::gateway {

// Why no final head could be read; its texts are in failure_texts.cpp.
enum class HeadFault {
  kClosedEarly,  // the peer closed before the head was complete
  kBadStatus,
  kBadVersion,
  kBadHeader,
  kTooLarge,  // a head over its limit, or informational heads over theirs
  kLast = kTooLarge,
};

struct FinalHead {
  std::uint16_t status = 0;             // 101, or 200 to 999
  std::optional<std::string> location;  // the first location header's value, as received
};

using HeadResult = Result<FinalHead, HeadFault>;

// How a response body ends, as its final head tells.
struct BodyFraming {
  bool none = false;                    // 1xx, 204, 304 and a content-length of 0 carry no body
  std::optional<std::uint64_t> length;  // content-length
  bool chunked = false;                 // transfer-encoding: chunked
};

enum class BodyState {
  kMore,      // the end has not come yet
  kComplete,  // the framing's end, or the close of a body that runs to it
  kBroken,    // framing that cannot be read on (a bad chunk), or a close before the end
};

// What a reader holds of the head it could not read, for a trace to tell why.
struct FailedHead {
  std::string_view bytes;      // the head as received, from its first byte
  std::size_t stopped_at = 0;  // where the parser stopped in `bytes`
  std::size_t limit = 0;       // the most bytes the head could take
  bool limit_shared = false;   // `limit` was what the informational heads before it left
  std::size_t earlier = 0;     // bytes of the informational heads before it
};

class ResponseHeadReader {
 public:
  // Bytes one head may take, status line and empty line included.
  static constexpr std::uint32_t kHeadLimit = 64 * 1024;
  // Bytes all heads of one response may take together: a peer that answers with informational
  // heads without end must not keep the exchange busy for ever.
  static constexpr std::uint32_t kResponseHeadsLimit = 16 * kHeadLimit;

  ResponseHeadReader();
  ~ResponseHeadReader();
  ResponseHeadReader(const ResponseHeadReader&) = delete;
  ResponseHeadReader& operator=(const ResponseHeadReader&) = delete;

  // Takes the next bytes received; nullopt while the final head is not complete. After a
  // result, the reader is spent.
  std::optional<HeadResult> feed(std::string_view bytes);
  // The peer closed the connection before a result.
  HeadResult finish();
  // After a final head: the bytes received beyond it, the start of the body.
  std::string_view rest() const { return pending_; }
  // After a failure: the head that failed. Valid while the reader lives.
  FailedHead failed_head() const;

  // After a final head: how its body ends, as the head announced it.
  BodyFraming framing() const;
  // After a final head: its content-type header's value, empty when it has none.
  std::string content_type() const;
  // After a final head: takes the next bytes of the connection (rest() first, then each read)
  // and appends the body's data to `body` (chunked framing taken off), up to `limit` bytes in
  // all. Whether the body's end came.
  BodyState feed_body(std::string_view bytes, std::string& body, std::size_t limit);
  // The peer closed: the end of a body that runs to the close.
  BodyState finish_body();

 private:
  struct Parser;
  HeadResult fail(HeadFault fault);

  std::unique_ptr<Parser> parser_;
  std::string pending_;       // the head in progress from its first byte, then what follows it
  std::size_t parsed_ = 0;    // bytes of `pending_` the parser has taken
  bool blank_added_ = false;  // a blank was put into the status line (add_missing_reason_blank)
  std::uint32_t limit_ = kHeadLimit;
  std::uint32_t heads_left_ = kResponseHeadsLimit;
  std::size_t earlier_ = 0;
  std::size_t stopped_at_ = 0;
};

}  // namespace smsotp::gateway

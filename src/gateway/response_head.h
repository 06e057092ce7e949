#pragma once
// Reads the gateway's response head from the bytes of the connection, as they arrive.
// Informational heads (100, 102 to 199) are skipped; 101 and every status from 200 are final.
// Nothing after the final head is looked at: the body is never read.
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

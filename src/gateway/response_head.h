#pragma once
// Reads the gateway's response head from the bytes of the connection, as they arrive.
// Informational heads (100, 102 to 199) are skipped; 101 and every status from 200 are final.
// Nothing after the final head is looked at: the body is never read.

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

 private:
  struct Parser;
  std::unique_ptr<Parser> parser_;
  std::string pending_;
  std::uint32_t heads_left_ = kResponseHeadsLimit;
};

}  // namespace smsotp::gateway

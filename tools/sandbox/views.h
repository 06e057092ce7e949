#pragma once
// The texts the sandbox shows of its messages: the log lines and the /messages document.

#include <chrono>
#include <span>
#include <string>
#include <string_view>

#include "tools/sandbox/message_store.h"

namespace smsotp::sandbox {

// "2026-01-31T09:05:00Z": UTC to the second.
std::string utc_timestamp(std::chrono::system_clock::time_point time);

// At most `limit` bytes of `text`, cut at a character boundary, with "... (N more bytes)" after
// what was cut.
std::string clipped(std::string_view text, std::size_t limit);

// "1 segment", "3 segments".
std::string segments_text(std::size_t segments);

// clipped(escaped(text), limit), byte for byte (common/escaped.h: one message stays one log
// line), at a cost that grows with `limit` rather than with the text: only what is shown is
// escaped.
std::string clipped_printable(std::string_view text, std::size_t limit);

// A recipient as the log shows it: escaped, and clipped to 100 bytes.
std::string shown_recipient(std::string_view recipient);

// The log lines of one send, one per recipient: "TIME to RECIPIENT (ENCODING, N segments): TEXT",
// followed by " (answered STATUS)" when that is not a 2xx. A long text is clipped to 1000 bytes:
// the log stays readable, /messages has it all. What the lines share is made once, so that a
// long text to many recipients costs its length once.
class SendLogLines {
 public:
  explicit SendLogLines(const Send& send);

  // `recipient` as shown_recipient() gives it.
  std::string line(std::string_view recipient) const;

 private:
  std::string time_;
  std::string rest_;  // from the encoding on
};

struct MessagesJson {
  std::string text;
  std::size_t count = 0;  // how many of the messages it holds
};

// The messages in the order given as an indented JSON array, as many as fit in `max_bytes` and
// at least one. Bytes that are not UTF-8 (in raw header values) come out as U+FFFD.
MessagesJson messages_json(std::span<const StoredMessage* const> messages, std::size_t max_bytes);

// At least as many bytes as messages_json() writes for all of `messages`, found without writing
// them: each byte of a recipient, text or header escapes to six at most.
std::size_t messages_json_bound(std::span<const StoredMessage* const> messages);

}  // namespace smsotp::sandbox

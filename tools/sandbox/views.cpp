/*
 * Turns stored sends into the two forms people read: single log lines and an indented JSON array.
 * Log text goes through clipped_printable(), which escapes only until the limit is passed and
 * leaves the cut and the byte count to clipped_head(), shared with clipped(). SendLogLines does
 * this once per send, and line() then only joins strings. The JSON side takes texts whole, and
 * messages_json_bound() estimates its size from lengths alone, so the two must change together.
 */
#include "tools/sandbox/views.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <ctime>
#include <nlohmann/json.hpp>

#include "common/escaped.h"

namespace smsotp::sandbox {

std::string utc_timestamp(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  return fmt::format("{:%Y-%m-%dT%H:%M:%SZ}", fmt::gmtime(seconds));
}

namespace {

// What clipped() makes of a text of `size` bytes that begins with `head`; past the limit, `head`
// holds at least one byte more than it.
std::string clipped_head(std::string_view head, std::size_t size, std::size_t limit) {
  if (size <= limit) return std::string(head);
  // Reading head[limit] is valid because head has a byte past the limit. Stepping back over UTF-8
  // continuation bytes keeps a character whole: "abcé" (5 bytes) with limit 4 becomes "abc... (2
  // more bytes)".
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(head[cut]) & 0xC0) == 0x80) --cut;
  return fmt::format("{}... ({} more bytes)", head.substr(0, cut), size - cut);
}

constexpr std::size_t kRecipientLimit = 100;
constexpr std::size_t kTextLimit = 1000;

}  // namespace

std::string clipped(std::string_view text, std::size_t limit) {
  return clipped_head(text, text.size(), limit);
}

std::string clipped_printable(std::string_view text, std::size_t limit) {
  std::string head;
  std::size_t at = 0;
  // Runs until head is over the limit, not just at it, since clipped_head() looks at the byte
  // after the cut.
  while (at < text.size() && head.size() <= limit) {
    at += append_escaped_character(head, text.substr(at));
  }
  return clipped_head(head, head.size() + escaped_size(text.substr(at)), limit);
}

std::string segments_text(std::size_t segments) {
  return fmt::format("{} segment{}", segments, segments == 1 ? "" : "s");
}

std::string shown_recipient(std::string_view recipient) {
  return clipped_printable(recipient, kRecipientLimit);
}

SendLogLines::SendLogLines(const Send& send)
    : time_(utc_timestamp(send.time)),
      rest_(fmt::format(" ({}, {}): {}", encoding_name(send.count.encoding),
                        segments_text(send.count.segments),
                        clipped_printable(send.text, kTextLimit))) {
  if (send.status < 200 || send.status > 299) rest_ += fmt::format(" (answered {})", send.status);
}

std::string SendLogLines::line(std::string_view shown_recipient) const {
  return fmt::format("{} to {}{}", time_, shown_recipient, rest_);
}

MessagesJson messages_json(std::span<const StoredMessage* const> messages, std::size_t max_bytes) {
  using nlohmann::ordered_json;
  if (messages.empty()) return {"[]\n", 0};
  // Each message on its own, so that only the text of the answer grows with the page.
  std::string out = "[\n";
  std::size_t count = 0;
  for (const StoredMessage* message : messages) {
    // Tested before a message is added, so the first goes in even when max_bytes is 0, and the one
    // that crosses max_bytes is still written whole.
    if (count > 0 && out.size() >= max_bytes) break;
    ++count;
    const Send& send = *message->send;
    auto headers = ordered_json::array();
    for (const auto& [name, value] : send.headers) {
      headers.push_back({{"name", name}, {"value", value}});
    }
    const ordered_json item = {{"id", message->id},
                               {"time", utc_timestamp(send.time)},
                               {"recipient", message->recipient},
                               {"text", send.text},
                               {"status", send.status},
                               {"encoding", encoding_name(send.count.encoding)},
                               {"characters", send.count.characters},
                               {"units", send.count.units},
                               {"segments", send.count.segments},
                               {"headers", std::move(headers)}};
    // The opening "[\n" is 2 bytes, so anything longer means a message precedes this one.
    if (out.size() > 2) out += ",\n";
    // With the default handler, dump() would throw on invalid UTF-8.
    std::string text = item.dump(2, ' ', false, ordered_json::error_handler_t::replace);
    // Indented one level further, as inside the array.
    out += "  ";
    // Line breaks inside values are escaped by dump(), so this indents layout only.
    for (const char c : text) {
      out += c;
      if (c == '\n') out += "  ";
    }
  }
  out += "\n]\n";
  return {std::move(out), count};
}

std::size_t messages_json_bound(std::span<const StoredMessage* const> messages) {
  // Generous for what is not escaped: the keys, numbers, time, encoding, indentation and marks.
  constexpr std::size_t kPerMessage = 1024;
  constexpr std::size_t kPerHeader = 256;
  constexpr std::size_t kEscapedBytes = 6;
  std::size_t bound = 8;
  for (const StoredMessage* message : messages) {
    const Send& send = *message->send;
    // A 12-byte recipient and a 100-byte text add 1024 + 6 * 112 = 1696.
    bound += kPerMessage + kEscapedBytes * (message->recipient.size() + send.text.size());
    for (const auto& [name, value] : send.headers) {
      bound += kPerHeader + kEscapedBytes * (name.size() + value.size());
    }
  }
  return bound;
}

}  // namespace smsotp::sandbox

#pragma once
// The page at "/", for watching the messages arrive in a browser. The list is plain HTML; a small
// inline script refreshes it in place (keeping open rows open) and clears the inbox.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tools/sandbox/message_store.h"

namespace smsotp::sandbox {

// How many of the newest messages the page shows.
constexpr std::size_t kPageMessages = 100;

struct PageFacts {
  std::string send_url;
  std::size_t kept = 0;
  std::uint64_t dropped_messages = 0;
  std::uint64_t dropped_log_lines = 0;
};

// Escapes the five characters that carry meaning in HTML text and attribute values.
std::string html_escape(std::string_view text);

// `messages` newest first.
std::string html_page(std::span<const StoredMessage* const> messages, const PageFacts& facts);

// The Content-Security-Policy header for the page: its own inline script and style only.
std::string page_security_policy();

}  // namespace smsotp::sandbox

#pragma once
// The messages the sandbox accepted, kept in memory within a count and a byte budget: when either
// is exceeded the oldest go first, and how many went is counted.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tools/sandbox/defaults.h"
#include "tools/sandbox/sms_segments.h"

namespace smsotp::sandbox {

using HeaderLines = std::vector<std::pair<std::string, std::string>>;  // as received, in order

// One accepted send request: what all of its messages share, held once.
struct Send {
  std::chrono::system_clock::time_point time;
  std::string text;
  std::string body;  // as received
  HeaderLines headers;
  unsigned status = 0;  // what the send was answered with
  SmsCount count;

  std::size_t bytes() const;
};

// The send to one recipient.
struct StoredMessage {
  std::uint64_t id = 0;
  std::string recipient;
  std::shared_ptr<const Send> send;
};

struct StoreLimits {
  std::size_t max_messages = defaults::kMaxMessages;
  std::size_t max_bytes = defaults::kMaxMib << 20;
};

// Not thread-safe: the server runs on one thread.
class MessageStore {
 public:
  explicit MessageStore(StoreLimits limits = {}) : limits_(limits) {}

  // Ids keep rising across clear(), so a client never sees one id for two messages. The newest
  // send is kept whatever its size.
  const StoredMessage& add(std::shared_ptr<const Send> send, std::string recipient);

  // Up to `limit` messages with an id above `after`, oldest first.
  std::vector<const StoredMessage*> page_after(std::uint64_t after, std::size_t limit) const;
  // The `limit` newest, newest first.
  std::vector<const StoredMessage*> newest(std::size_t limit) const;

  // Changes whenever the messages kept do.
  std::uint64_t version() const { return version_; }
  std::size_t size() const { return messages_.size(); }
  std::size_t bytes() const { return bytes_; }
  // How many messages made way for newer ones so far.
  std::uint64_t dropped() const { return dropped_; }
  // Returns how many messages were removed, and gives their memory back.
  std::size_t clear();

 private:
  void drop_oldest();

  StoreLimits limits_;
  std::deque<StoredMessage> messages_;
  std::size_t bytes_ = 0;
  std::uint64_t last_id_ = 0;
  std::uint64_t dropped_ = 0;
  std::uint64_t version_ = 0;
};

}  // namespace smsotp::sandbox

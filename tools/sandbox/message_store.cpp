/*
 * Keeps messages in a deque ordered by rising id, with several messages sharing one send through a
 * pointer. Adding appends at the back and then evicts from the front until the limits hold. The
 * byte total charges a shared send once, so adding and dropping must agree on which message
 * carries that charge.
 */
#include "tools/sandbox/message_store.h"

#include <algorithm>

namespace smsotp::sandbox {

std::size_t Send::bytes() const {
  std::size_t total = sizeof(Send) + text.size() + body.size();
  for (const auto& [name, value] : headers) total += sizeof(name) * 2 + name.size() + value.size();
  return total;
}

namespace {

std::size_t message_bytes(const StoredMessage& message) {
  return sizeof(StoredMessage) + message.recipient.size();
}

}  // namespace

const StoredMessage& MessageStore::add(std::shared_ptr<const Send> send, std::string recipient) {
  // A send's own bytes count once, with its first message.
  ++version_;
  // Compares with the last message only, so the messages of one send must be added back to back.
  const bool new_send = messages_.empty() || messages_.back().send != send;
  messages_.push_back({++last_id_, std::move(recipient), std::move(send)});
  bytes_ += message_bytes(messages_.back()) + (new_send ? messages_.back().send->bytes() : 0);
  while (messages_.size() > limits_.max_messages) drop_oldest();
  // Stops once a single send is left, even over the budget.
  while (bytes_ > limits_.max_bytes && messages_.front().send != messages_.back().send) {
    drop_oldest();
  }
  return messages_.back();
}

void MessageStore::drop_oldest() {
  const StoredMessage& oldest = messages_.front();
  // With three messages of one send, the first two drops free only their own bytes and the third
  // frees the send's too.
  const bool last_of_send = messages_.size() == 1 || messages_[1].send != oldest.send;
  bytes_ -= message_bytes(oldest) + (last_of_send ? oldest.send->bytes() : 0);
  messages_.pop_front();
  ++dropped_;
}

std::vector<const StoredMessage*> MessageStore::page_after(std::uint64_t after,
                                                           std::size_t limit) const {
  // Finds the first id above `after`: with ids 4, 5, 6 and `after` 4, the page starts at 5.
  auto it = std::upper_bound(messages_.begin(), messages_.end(), after,
                             [](std::uint64_t id, const StoredMessage& m) { return id < m.id; });
  std::vector<const StoredMessage*> page;
  for (; it != messages_.end() && page.size() < limit; ++it) page.push_back(&*it);
  return page;
}

std::vector<const StoredMessage*> MessageStore::newest(std::size_t limit) const {
  std::vector<const StoredMessage*> page;
  for (auto it = messages_.rbegin(); it != messages_.rend() && page.size() < limit; ++it) {
    page.push_back(&*it);
  }
  return page;
}

std::size_t MessageStore::clear() {
  ++version_;
  const auto removed = messages_.size();
  // A swap, not clear(): a deque keeps its blocks through clear().
  std::deque<StoredMessage>().swap(messages_);
  bytes_ = 0;
  return removed;
}

}  // namespace smsotp::sandbox

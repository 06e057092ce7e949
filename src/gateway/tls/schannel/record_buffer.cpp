/*
 * Keeps received bytes in one vector and tracks by offsets which part is plaintext, undecrypted or
 * merely prepared. Offsets survive a reallocation, but spans handed out earlier do not survive
 * prepare.
 */
#include "gateway/tls/schannel/record_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace smsotp::gateway::tls {

std::span<char> RecordBuffer::prepare(std::size_t size) {
  drop_consumed();
  // Room prepared earlier but never committed is given up here.
  const std::size_t used = bytes_.size() - prepared_;
  bytes_.resize(used + size);
  prepared_ = size;
  return {bytes_.data() + used, size};
}

void RecordBuffer::commit(std::size_t size) {
  // With 500 bytes held, 100 of them prepared, commit(30) leaves 430.
  bytes_.resize(bytes_.size() - prepared_ + std::min(size, prepared_));
  prepared_ = 0;
}

std::span<char> RecordBuffer::undecrypted() {
  return {bytes_.data() + undecrypted_begin_, bytes_.size() - prepared_ - undecrypted_begin_};
}

void RecordBuffer::decrypted(std::span<const char> plain, std::size_t extra) {
  const std::size_t end = bytes_.size() - prepared_;
  const std::size_t rest = std::min(extra, end - undecrypted_begin_);
  // With 100 bytes held and `extra` 30, the record ends at 70 and undecrypted bytes start there.
  const std::size_t record_end = end - rest;
  // The plaintext is found by its place in the buffer; one outside the record is not taken.
  const auto base = reinterpret_cast<std::uintptr_t>(bytes_.data());
  const auto at = reinterpret_cast<std::uintptr_t>(plain.data());
  const bool inside =
      !plain.empty() && at >= base + undecrypted_begin_ && at - base + plain.size() <= record_end;
  plain_begin_ = inside ? at - base : 0;
  plain_end_ = inside ? plain_begin_ + plain.size() : 0;
  undecrypted_begin_ = record_end;
}

void RecordBuffer::consumed_all_but(std::size_t extra) {
  const std::size_t end = bytes_.size() - prepared_;
  // Clamped, so the start never moves backwards.
  undecrypted_begin_ = end - std::min(extra, end - undecrypted_begin_);
}

std::size_t RecordBuffer::read_plain(std::span<char> into) {
  const std::size_t n = std::min(into.size(), plain_end_ - plain_begin_);
  std::memcpy(into.data(), bytes_.data() + plain_begin_, n);
  plain_begin_ += n;
  return n;
}

void RecordBuffer::drop_consumed() {
  // Unread plaintext blocks the erase, which would shift the bytes under its offsets.
  if (has_plain() || undecrypted_begin_ == 0) return;
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(undecrypted_begin_));
  undecrypted_begin_ = 0;
  plain_begin_ = plain_end_ = 0;
}

}  // namespace smsotp::gateway::tls

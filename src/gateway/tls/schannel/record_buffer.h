#pragma once
// The bytes received from the peer and what decryption made of them. Decryption works in place:
// a record's plaintext lies inside the bytes it came from, and the bytes after the record (the
// start of the next one, which may still be incomplete) stay behind it. The plaintext is handed
// out in pieces as large as the reader asks for; only then is the next record decrypted.

#include <cstddef>
#include <span>
#include <vector>

namespace smsotp::gateway::tls {

class RecordBuffer {
 public:
  // Room for `size` more received bytes at the end; `commit` says how many arrived.
  std::span<char> prepare(std::size_t size);
  void commit(std::size_t size);

  // The received bytes not yet decrypted or consumed by the handshake.
  std::span<char> undecrypted();

  // A record inside undecrypted() was decrypted to `plain`; the last `extra` bytes of
  // undecrypted() come after it and stay undecrypted.
  void decrypted(std::span<const char> plain, std::size_t extra);
  // A handshake step consumed all of undecrypted() but the last `extra` bytes.
  void consumed_all_but(std::size_t extra);

  bool has_plain() const { return plain_begin_ < plain_end_; }
  // Moves up to into.size() bytes of plaintext out; returns how many.
  std::size_t read_plain(std::span<char> into);

 private:
  void drop_consumed();

  std::vector<char> bytes_;
  std::size_t prepared_ = 0;
  std::size_t plain_begin_ = 0;
  std::size_t plain_end_ = 0;
  std::size_t undecrypted_begin_ = 0;  // undecrypted bytes run from here to the end
};

}  // namespace smsotp::gateway::tls

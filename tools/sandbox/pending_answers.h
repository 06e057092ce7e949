#pragma once
// The large answers (pages of /messages, the inbox page) that connections hold until their
// clients take them. A client that asks and never reads keeps its answer until the idle timeout,
// so these are bounded as a whole: an answer asked for again before the store changes is shared
// rather than built again, and a new one is built only while those held come to less than the
// budget. Clients that never read then cost at most the budget and one answer more, however many
// they are, while a small answer is still built for anyone who asks.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "tools/sandbox/http_message.h"

namespace smsotp::sandbox {

// An answer this small is built whatever the budget: each connection's send buffer is made as
// large (see Server), so such an answer leaves the process as soon as it is written, read or not.
inline constexpr std::size_t kSmallAnswerBytes = 64 * 1024;

// Not thread-safe: the server runs on one thread.
class PendingAnswers {
 public:
  explicit PendingAnswers(std::size_t budget);

  // The answer kept under `key` while some connection still holds it; else the one `build` makes,
  // when the budget has room or `size_bound` (at least the size of its body) is at most
  // kSmallAnswerBytes; else nullopt. `key` must name everything the answer depends on.
  std::optional<Response> share(const std::string& key, std::size_t size_bound,
                                const std::function<Response()>& build);

  // Bytes of the bodies that connections (or callers) still hold.
  std::size_t held() const { return *held_; }

 private:
  struct Kept {
    Response head;  // without its body
    std::weak_ptr<const std::string> body;
  };
  void forget_expired();

  std::size_t budget_;
  std::shared_ptr<std::size_t> held_;
  std::unordered_map<std::string, Kept> kept_;
  std::size_t kept_after_cleanup_ = 0;
};

}  // namespace smsotp::sandbox

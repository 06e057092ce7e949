#include "tools/sandbox/pending_answers.h"

#include <utility>

namespace smsotp::sandbox {

PendingAnswers::PendingAnswers(std::size_t budget)
    : budget_(budget), held_(std::make_shared<std::size_t>(0)) {}

std::optional<Response> PendingAnswers::share(const std::string& key, std::size_t size_bound,
                                              const std::function<Response()>& build) {
  if (const auto it = kept_.find(key); it != kept_.end()) {
    if (auto body = it->second.body.lock()) {
      Response answer = it->second.head;
      answer.body() = std::move(body);
      return answer;
    }
    kept_.erase(it);
  }
  if (*held_ >= budget_ && size_bound > kSmallAnswerBytes) return std::nullopt;
  Response answer = build();
  if (!answer.body()) return answer;
  // The body is counted until its last holder lets go, wherever that happens.
  auto owner = std::move(answer.body());
  const std::size_t bytes = owner->capacity();
  *held_ += bytes;
  const std::string* text = owner.get();
  answer.body() = std::shared_ptr<const std::string>(
      text, [held = held_, bytes, owner = std::move(owner)](const std::string*) mutable {
        *held -= bytes;
        owner.reset();
      });
  forget_expired();
  Kept kept{answer, answer.body()};
  kept.head.body() = nullptr;
  kept_.insert_or_assign(key, std::move(kept));
  return answer;
}

void PendingAnswers::forget_expired() {
  // Often enough that the map stays within a small multiple of the answers still held.
  if (kept_.size() < 2 * kept_after_cleanup_ + 16) return;
  std::erase_if(kept_, [](const auto& entry) { return entry.second.body.expired(); });
  kept_after_cleanup_ = kept_.size();
}

}  // namespace smsotp::sandbox

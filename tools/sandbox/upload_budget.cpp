/*
 * Keeps a total of the body bytes claimed and refuses a large claim that does not fit, while each
 * claim returns its bytes when it is destroyed.
 */
#include "tools/sandbox/upload_budget.h"

#include <utility>

namespace smsotp::sandbox {

UploadBudget::UploadBudget(std::size_t budget)
    : budget_(budget), held_(std::make_shared<std::size_t>(0)) {}

std::optional<UploadBudget::Claim> UploadBudget::claim(std::size_t bytes) {
  // Small bodies are let in regardless, so the total can pass the budget; with 120 held of 100,
  // min makes the room 0 instead of letting the subtraction wrap.
  if (bytes > kSmallBodyBytes && bytes > budget_ - std::min(*held_, budget_)) return std::nullopt;
  *held_ += bytes;
  return Claim(held_, bytes);
}

UploadBudget::Claim::Claim(std::shared_ptr<std::size_t> held, std::size_t bytes)
    : held_(std::move(held)), bytes_(bytes) {}

UploadBudget::Claim::Claim(Claim&& other) noexcept
    : held_(std::move(other.held_)), bytes_(std::exchange(other.bytes_, 0)) {}

UploadBudget::Claim& UploadBudget::Claim::operator=(Claim&& other) noexcept {
  if (this != &other) {
    release();
    held_ = std::move(other.held_);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

UploadBudget::Claim::~Claim() {
  release();
}

void UploadBudget::Claim::release() {
  // Null after a move or an earlier release, so the bytes are returned only once.
  if (held_) *held_ -= bytes_;
  held_.reset();
  bytes_ = 0;
}

}  // namespace smsotp::sandbox

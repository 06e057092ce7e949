#pragma once
// The request bodies that connections are still receiving. A client may declare a body of up to
// kBodyLimit and then send it slowly or not at all, holding that much until the idle timeout;
// many such clients would hold it many times over. So bodies are bounded as a whole: a body is
// taken in only while those under way, its own included, come to at most the budget, and a small
// one whatever the budget, so that a send of a few recipients gets through even then.

#include <cstddef>
#include <memory>
#include <optional>

namespace smsotp::sandbox {

// A body this small is taken whatever the budget: it costs no more than the request head that
// every connection may hold.
inline constexpr std::size_t kSmallBodyBytes = 4 * 1024;

// Not thread-safe: the server runs on one thread.
class UploadBudget {
 public:
  explicit UploadBudget(std::size_t budget);

  // Counts `bytes` for as long as it lives.
  class Claim {
   public:
    Claim(Claim&& other) noexcept;
    Claim& operator=(Claim&& other) noexcept;
    ~Claim();

   private:
    friend class UploadBudget;
    Claim(std::shared_ptr<std::size_t> held, std::size_t bytes);
    void release();

    std::shared_ptr<std::size_t> held_;
    std::size_t bytes_ = 0;
  };

  // A claim on `bytes` (a body's declared length, or the most it may grow to) while the budget has
  // room for it or it is at most kSmallBodyBytes; else nullopt.
  std::optional<Claim> claim(std::size_t bytes);

  // Bytes claimed by bodies still under way.
  std::size_t held() const { return *held_; }

 private:
  std::size_t budget_;
  std::shared_ptr<std::size_t> held_;
};

}  // namespace smsotp::sandbox

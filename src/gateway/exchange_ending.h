#pragma once
// How an exchange ends: its outcome settled once, by the exchange or by its time limit, then handed
// to the caller with what was read after it.

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <chrono>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gateway/exchange.h"
#include "gateway/exchange_trace.h"
#include "gateway/url/url.h"

namespace smsotp::gateway {

// How the exchange ends: the outcome is settled once, by the exchange or by its time limit,
// whichever comes first; the exchange then hands it over with what it read after it. The exchange
// and the limit run on one strand, so the later one finds the outcome settled without a lock. A
// limit that runs out leaves the exchange where it is: a name resolution cannot be called off,
// and the process ends without waiting for it.
class Ending : public std::enable_shared_from_this<Ending> {
 public:
  Ending(boost::asio::strand<boost::asio::io_context::executor_type> strand, url::Url first)
      : limit_(std::move(strand)), current_(std::move(first)) {}

  std::future<Exchange> result() { return promise_.get_future(); }
  // The URL of the request in flight, which a timed-out failure names.
  url::Url& current() { return current_; }
  std::vector<std::string>& redirects() { return redirects_; }

  void start_limit(std::chrono::nanoseconds limit) {
    deadline_ = std::chrono::steady_clock::now() + limit;
    if (outcome_) return;
    limit_.expires_after(limit);
    limit_.async_wait([self = shared_from_this()](boost::system::error_code error) {
      if (error) return;
      if (self->settle(
              failure(ClientError{ErrorKind::kRequest, self->current_, SendRefusal::kTimedOut}))) {
        self->hand_over(std::nullopt);
      }
    });
  }

  // How long a body may take once the outcome is settled: what is left of the limit, at most
  // ResponseBody::kBodyWait.
  std::chrono::steady_clock::duration body_wait() const {
    const std::chrono::steady_clock::duration most = ResponseBody::kBodyWait;
    if (!deadline_) return most;
    return std::clamp<std::chrono::steady_clock::duration>(
        *deadline_ - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero(),
        most);
  }

  // Whether `outcome` is the one: only the first comes through.
  bool settle(SendOutcome outcome) {
    if (outcome_) return false;
    outcome_ = std::move(outcome);
    limit_.cancel();
    return true;
  }

  // The settled outcome goes to the caller, with `body`; once.
  void hand_over(std::optional<ResponseBody> body) {
    if (handed_over_ || !outcome_) return;
    handed_over_ = true;
    promise_.set_value(Exchange{std::move(*outcome_), shown_url(current_), std::move(redirects_),
                                std::move(body), std::chrono::steady_clock::now() - started_});
  }

  // An exception that escaped the exchange goes on to the caller, as if it were the caller's own.
  void fail(std::exception_ptr exception) {
    if (handed_over_) return;
    handed_over_ = true;
    limit_.cancel();
    promise_.set_exception(std::move(exception));
  }

 private:
  boost::asio::steady_timer limit_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  url::Url current_;
  std::vector<std::string> redirects_;
  std::promise<Exchange> promise_;
  std::optional<SendOutcome> outcome_;
  bool handed_over_ = false;
};

}  // namespace smsotp::gateway

#include "delaying_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>

namespace smsotp::bench {

namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

void no_delay(int fd) {
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Linux drops the setting again as it sees fit, so it is set before every read.
void quick_ack(int fd) {
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

// One direction of one connection: a reader stamps each chunk with the time it may leave, and
// the writer sends it then. An empty chunk stands for the end of the stream. The first chunk
// waits `first_extra` longer (see accept_loop); no chunk leaves before the one ahead of it.
class DelayedPipe {
 public:
  DelayedPipe(int from, int to, std::chrono::milliseconds delay,
              std::chrono::milliseconds first_extra)
      : from_(from), to_(to), delay_(delay), extra_(first_extra) {}

  void run() {
    std::thread writer([this] { write_loop(); });
    char buffer[16 * 1024];
    for (;;) {
      // The relay is the sender's TCP peer and acknowledges at once, as the far end of a real
      // link would in its time: a sender that waits for an acknowledgement before its next small
      // segment (Nagle) would otherwise wait for the delayed one, up to 40 ms, on top of the
      // link's own delay.
      quick_ack(from_);
      const ssize_t got = ::read(from_, buffer, sizeof buffer);
      push(got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string());
      if (got <= 0) break;
    }
    writer.join();
  }

 private:
  void push(std::string chunk) {
    const std::lock_guard lock(mutex_);
    last_due_ = std::max(last_due_, Clock::now() + delay_ + extra_);
    extra_ = {};
    chunks_.push_back({last_due_, std::move(chunk)});
    ready_.notify_one();
  }

  void write_loop() {
    for (;;) {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return !chunks_.empty(); });
      auto [due, chunk] = std::move(chunks_.front());
      chunks_.pop_front();
      lock.unlock();
      std::this_thread::sleep_until(due);
      if (chunk.empty()) {
        ::shutdown(to_, SHUT_WR);
        return;
      }
      for (std::size_t sent = 0; sent < chunk.size();) {
        const ssize_t n = ::write(to_, chunk.data() + sent, chunk.size() - sent);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
      }
    }
  }

  int from_;
  int to_;
  std::chrono::milliseconds delay_;
  std::chrono::milliseconds extra_;
  Clock::time_point last_due_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::pair<Clock::time_point, std::string>> chunks_;
};

// Both sockets of a connection, closed when both directions are done with them.
struct Connection {
  Connection(int client_fd, int server_fd) : client(client_fd), server(server_fd) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  int client;
  int server;
  ~Connection() {
    ::close(client);
    ::close(server);
  }
};

}  // namespace

DelayingRelay::DelayingRelay(std::uint16_t target_port, std::chrono::milliseconds one_way_delay)
    : target_port_(target_port),
      delay_(one_way_delay),
      listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener_, 64) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("relay cannot listen on loopback");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

DelayingRelay::~DelayingRelay() {
  stopping_ = true;
  acceptor_.join();
  ::close(listener_);
  const std::lock_guard lock(mutex_);
  for (auto& pipe : pipes_) pipe.join();
}

void DelayingRelay::accept_loop() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, 50) <= 0) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in target = loopback(target_port_);
    if (server < 0 ||
        ::connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
      ::close(client);
      if (server >= 0) ::close(server);
      continue;
    }
    no_delay(client);
    no_delay(server);
    // The kernel completed the client's connect at once, where a real link takes a round trip
    // for it. The client's first bytes bear that round trip on top of their own delay, so they
    // reach the server when they would; what the client does between connect and its first
    // write is timed as on a real link.
    const auto connection = std::make_shared<Connection>(client, server);
    const std::lock_guard lock(mutex_);
    for (const auto& [from, to, extra] :
         {std::tuple{client, server, delay_ * 2}, std::tuple{server, client, delay_ * 0}}) {
      pipes_.emplace_back([connection, from, to, extra, delay = delay_] {
        DelayedPipe(from, to, delay, extra).run();
      });
    }
  }
}

}  // namespace smsotp::bench

#include "tools/sandbox/connection.h"

#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include "tools/sandbox/connection_hooks.h"

namespace smsotp::sandbox {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;

class PlainHooks final : public ConnectionHooks {
 public:
  explicit PlainHooks(asio::ip::tcp::socket socket) : stream_(std::move(socket)) {}

  Connection::executor_type executor() override { return stream_.get_executor(); }
  void expires_after(std::chrono::steady_clock::duration after) override {
    stream_.expires_after(after);
  }
  void read(asio::mutable_buffer into, Connection::TransferHandler handler) override {
    stream_.async_read_some(into, on_stream_executor(std::move(handler)));
  }
  void write(const Connection::WriteBuffers& from, Connection::TransferHandler handler) override {
    stream_.async_write_some(from, on_stream_executor(std::move(handler)));
  }
  asio::awaitable<void> close() override {
    boost::system::error_code ignored;
    stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    co_return;
  }

 private:
  beast::tcp_stream stream_;
};

}  // namespace

Connection Connection::plain(asio::ip::tcp::socket socket) {
  return Connection(std::make_unique<PlainHooks>(std::move(socket)));
}

Connection::Connection(std::unique_ptr<ConnectionHooks> hooks) : hooks_(std::move(hooks)) {}
Connection::Connection(Connection&& other) noexcept = default;
Connection& Connection::operator=(Connection&& other) noexcept = default;
Connection::~Connection() = default;

Connection::executor_type Connection::get_executor() {
  return hooks_->executor();
}

void Connection::expires_after(std::chrono::steady_clock::duration after) {
  hooks_->expires_after(after);
}

asio::awaitable<void> Connection::close() {
  return hooks_->close();
}

void Connection::start_read(asio::mutable_buffer into, TransferHandler handler) {
  hooks_->read(into, std::move(handler));
}

void Connection::start_write(const WriteBuffers& from, TransferHandler handler) {
  hooks_->write(from, std::move(handler));
}

}  // namespace smsotp::sandbox

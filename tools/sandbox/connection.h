#pragma once
// One accepted connection as the server serves it, plain or TLS, its handshake done. It is an
// Asio AsyncReadStream and AsyncWriteStream, so that HTTP runs over it alike either way; what
// lies below (a TCP stream, or a TLS library's stream over one) is the hooks' affair
// (connection_hooks.h, read only by what makes connections).

#include <array>
#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <cstddef>
#include <memory>

namespace smsotp::sandbox {

class ConnectionHooks;

class Connection {
 public:
  using executor_type = boost::asio::any_io_executor;
  using TransferHandler =
      boost::asio::any_completion_handler<void(boost::system::error_code, std::size_t)>;
  // A write of some bytes takes up to this many buffers at once (a response head is one buffer
  // per field); trailing ones are empty.
  using WriteBuffers = std::array<boost::asio::const_buffer, 16>;

  // Plain TCP over an accepted socket.
  static Connection plain(boost::asio::ip::tcp::socket socket);
  explicit Connection(std::unique_ptr<ConnectionHooks> hooks);
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  ~Connection();

  executor_type get_executor();

  // Reads and writes not done by then end with boost::beast::error::timeout.
  void expires_after(std::chrono::steady_clock::duration after);

  // Ends the connection in an orderly way: the client reads an end of stream (and, over TLS, a
  // close_notify, not waited for long).
  boost::asio::awaitable<void> close();

  template <class MutableBuffers, class Token>
  auto async_read_some(const MutableBuffers& buffers, Token&& token) {
    return boost::asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
        [this](auto handler, boost::asio::mutable_buffer into) {
          start_read(into, std::move(handler));
        },
        token, first_buffer(buffers));
  }

  template <class ConstBuffers, class Token>
  auto async_write_some(const ConstBuffers& buffers, Token&& token) {
    return boost::asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
        [this](auto handler, const WriteBuffers& from) { start_write(from, std::move(handler)); },
        token, leading_buffers(buffers));
  }

 private:
  void start_read(boost::asio::mutable_buffer into, TransferHandler handler);
  void start_write(const WriteBuffers& from, TransferHandler handler);

  // A read of some bytes fills only the first buffer that is not empty.
  template <class Sequence>
  static boost::asio::mutable_buffer first_buffer(const Sequence& buffers) {
    const auto end = boost::asio::buffer_sequence_end(buffers);
    for (auto it = boost::asio::buffer_sequence_begin(buffers); it != end; ++it) {
      if (boost::asio::mutable_buffer(*it).size() != 0) return *it;
    }
    return {};
  }

  template <class Sequence>
  static WriteBuffers leading_buffers(const Sequence& buffers) {
    WriteBuffers leading;
    std::size_t count = 0;
    const auto end = boost::asio::buffer_sequence_end(buffers);
    for (auto it = boost::asio::buffer_sequence_begin(buffers); it != end && count < leading.size();
         ++it) {
      const boost::asio::const_buffer buffer(*it);
      if (buffer.size() != 0) leading[count++] = buffer;
    }
    return leading;
  }

  std::unique_ptr<ConnectionHooks> hooks_;
};

}  // namespace smsotp::sandbox

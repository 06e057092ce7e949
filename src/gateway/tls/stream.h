#pragma once
// A TLS client connection over a TCP socket, or over another TLS connection (a tunnel through a
// proxy that is itself reached over TLS), as Context::connect hands it out: handshake done and
// the server's certificate checked. It is an Asio AsyncReadStream and AsyncWriteStream, so
// that the request, the response head and a CONNECT tunnel run over it as over a plain socket.
//
// A peer that closes without a TLS close_notify has still just closed: reads end with
// boost::asio::error::eof either way.

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>
#include <cstddef>
#include <memory>

namespace smsotp::gateway::tls {

// The hooks of one connection of the backend (backend.h, read only inside tls/).
class StreamHooks;

class Stream {
 public:
  using executor_type = boost::asio::any_io_executor;
  using lowest_layer_type = boost::asio::ip::tcp::socket::lowest_layer_type;
  using TransferHandler =
      boost::asio::any_completion_handler<void(boost::system::error_code, std::size_t)>;

  Stream(Stream&& other) noexcept;
  Stream& operator=(Stream&& other) noexcept;
  ~Stream();

  executor_type get_executor();
  lowest_layer_type& lowest_layer();

  template <class MutableBuffers, class Token>
  auto async_read_some(const MutableBuffers& buffers, Token&& token) {
    return boost::asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
        [this](auto handler, boost::asio::mutable_buffer into) {
          start_read(into, std::move(handler));
        },
        token, first_buffer<boost::asio::mutable_buffer>(buffers));
  }

  template <class ConstBuffers, class Token>
  auto async_write_some(const ConstBuffers& buffers, Token&& token) {
    return boost::asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
        [this](auto handler, boost::asio::const_buffer from) {
          start_write(from, std::move(handler));
        },
        token, first_buffer<boost::asio::const_buffer>(buffers));
  }

 private:
  friend class Context;
  explicit Stream(std::unique_ptr<StreamHooks> hooks);

  void start_read(boost::asio::mutable_buffer into, TransferHandler handler);
  void start_write(boost::asio::const_buffer from, TransferHandler handler);

  // A read or write of some bytes moves only the first buffer that is not empty.
  template <class Buffer, class Sequence>
  static Buffer first_buffer(const Sequence& buffers) {
    const auto end = boost::asio::buffer_sequence_end(buffers);
    for (auto it = boost::asio::buffer_sequence_begin(buffers); it != end; ++it) {
      if (Buffer(*it).size() != 0) return Buffer(*it);
    }
    return Buffer();
  }

  std::unique_ptr<StreamHooks> hooks_;
};

}  // namespace smsotp::gateway::tls

#include "gateway/tls/stream.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/bind_executor.hpp>

#include "gateway/tls/openssl/context_state.h"
#include "gateway/tls/openssl/stream_impl.h"

namespace smsotp::gateway::tls {

namespace {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
using boost::system::error_code;

// A close without close_notify ends the stream as a clean close does: the exchange learns
// from the bytes it got whether anything was missing.
Stream::TransferHandler ending_as_eof(Stream::TransferHandler handler,
                                      const Stream::executor_type& fallback) {
  const auto executor = asio::get_associated_executor(handler, fallback);
  return asio::bind_executor(
      executor, [handler = std::move(handler)](error_code error, std::size_t n) mutable {
        if (error == ssl::error::stream_truncated) error = asio::error::eof;
        std::move(handler)(error, n);
      });
}

template <class Next>
class Over final : public Stream::Impl {
 public:
  Over(ssl::context& context, Next next) : stream_(std::move(next), context) {}

  Stream::executor_type get_executor() override { return stream_.get_executor(); }
  Stream::lowest_layer_type& lowest_layer() override { return stream_.lowest_layer(); }
  SSL* handle() override { return stream_.native_handle(); }

  void handshake(Stream::HandshakeHandler handler) override {
    stream_.async_handshake(ssl::stream_base::client, std::move(handler));
  }
  void read(asio::mutable_buffer into, Stream::TransferHandler handler) override {
    stream_.async_read_some(into, ending_as_eof(std::move(handler), get_executor()));
  }
  void write(asio::const_buffer from, Stream::TransferHandler handler) override {
    stream_.async_write_some(from, ending_as_eof(std::move(handler), get_executor()));
  }

 private:
  ssl::stream<Next> stream_;
};

}  // namespace

Stream::Stream(const Context& context, asio::ip::tcp::socket next)
    : impl_(std::make_unique<Over<asio::ip::tcp::socket>>(*context.state().ssl, std::move(next))) {}
Stream::Stream(const Context& context, Stream next)
    : impl_(std::make_unique<Over<Stream>>(*context.state().ssl, std::move(next))) {}
Stream::Stream(Stream&& other) noexcept = default;
Stream& Stream::operator=(Stream&& other) noexcept = default;
Stream::~Stream() = default;

Stream::executor_type Stream::get_executor() {
  return impl_->get_executor();
}
Stream::lowest_layer_type& Stream::lowest_layer() {
  return impl_->lowest_layer();
}

// An IP literal is checked as an address and, as RFC 6066 asks, not sent as server name.
void Stream::start_handshake(const url::Host& host, HandshakeHandler handler) {
  SSL* handle = impl_->handle();
  X509_VERIFY_PARAM* check = SSL_get0_param(handle);
  X509_VERIFY_PARAM_set_hostflags(check, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  if (host.kind == url::HostKind::kIpv4 || host.kind == url::HostKind::kIpv6) {
    X509_VERIFY_PARAM_set1_ip_asc(check, host.text.c_str());
  } else {
    SSL_set_tlsext_host_name(handle, host.text.c_str());
    X509_VERIFY_PARAM_set1_host(check, host.text.c_str(), host.text.size());
  }
  impl_->handshake(std::move(handler));
}

void Stream::start_read(asio::mutable_buffer into, TransferHandler handler) {
  impl_->read(into, std::move(handler));
}

void Stream::start_write(asio::const_buffer from, TransferHandler handler) {
  impl_->write(from, std::move(handler));
}

}  // namespace smsotp::gateway::tls

// The OpenSSL connection over either kind of connection below it.
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/ssl/stream.hpp>

#include "gateway/tls/openssl/context.h"
#include "gateway/tls/openssl/handshake_failure.h"
#include "gateway/tls/openssl/peer_facts.h"

namespace smsotp::gateway::tls {

namespace {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
using boost::system::error_code;

// A close without close_notify ends the stream as a clean close does: the exchange learns
// from the bytes it got whether anything was missing.
Stream::TransferHandler ending_as_eof(Stream::TransferHandler handler,
                                      const Stream::executor_type& fallback) {
  // Looked up before the handler is moved into the lambda. The lambda has no associated executor
  // of its own, so without bind_executor() the completion would lose the one that the caller's
  // handler asked for.
  const auto executor = asio::get_associated_executor(handler, fallback);
  return asio::bind_executor(
      executor, [handler = std::move(handler)](error_code error, std::size_t n) mutable {
        if (error == ssl::error::stream_truncated) error = asio::error::eof;
        std::move(handler)(error, n);
      });
}

// The name the certificate is checked against, and the server name sent, except for an IP
// literal.
void name_peer(SSL* connection, const PeerName& peer) {
  X509_VERIFY_PARAM* check = SSL_get0_param(connection);
  X509_VERIFY_PARAM_set_hostflags(check, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  if (peer.ip_literal) {
    X509_VERIFY_PARAM_set1_ip_asc(check, peer.host.c_str());
  } else {
    SSL_set_tlsext_host_name(connection, peer.host.c_str());
    X509_VERIFY_PARAM_set1_host(check, peer.host.c_str(), peer.host.size());
  }
}

// Joins Asio's TLS stream to the StreamHooks interface, with `Next` as the connection that carries
// the encrypted bytes. Transfers go through ending_as_eof(); the handshake does not, so a
// connection cut during it keeps its own error for failure() to explain.
template <class Next>
class OpensslStream final : public StreamHooks {
 public:
  OpensslStream(OpensslContext& owner, ssl::context& context, Next next)
      : owner_(owner), stream_(std::move(next), context) {}

  Stream::executor_type executor() override { return stream_.get_executor(); }
  Stream::lowest_layer_type& lowest_layer() override { return stream_.lowest_layer(); }

  void handshake(const PeerName& peer, HandshakeHandler handler) override {
    // Must come before the handshake starts: the server name travels in the ClientHello, and the
    // certificate is checked against the name during the handshake.
    name_peer(stream_.native_handle(), peer);
    stream_.async_handshake(ssl::stream_base::client, std::move(handler));
  }
  void read(asio::mutable_buffer into, Stream::TransferHandler handler) override {
    stream_.async_read_some(into, ending_as_eof(std::move(handler), executor()));
  }
  void write(asio::const_buffer from, Stream::TransferHandler handler) override {
    stream_.async_write_some(from, ending_as_eof(std::move(handler), executor()));
  }
  HandshakeFailure failure(const error_code& error) override {
    return handshake_failure(stream_.native_handle(), error);
  }
  void describe(PeerReport& into) override {
    describe_peer(stream_.native_handle(), into);
    owner_.describe(into);
  }

 private:
  // A reference, not a share in ownership: the context must outlive each stream that it opens.
  const OpensslContext& owner_;
  ssl::stream<Next> stream_;
};

}  // namespace

std::unique_ptr<StreamHooks> OpensslContext::open_stream(asio::ip::tcp::socket next) {
  return std::make_unique<OpensslStream<asio::ip::tcp::socket>>(*this, ssl_, std::move(next));
}

// The same class over a Stream instead of a socket; either way the new object takes over the
// connection below it.
std::unique_ptr<StreamHooks> OpensslContext::open_stream(Stream next) {
  return std::make_unique<OpensslStream<Stream>>(*this, ssl_, std::move(next));
}

}  // namespace smsotp::gateway::tls

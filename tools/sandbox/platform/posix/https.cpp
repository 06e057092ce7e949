/*
 * Serves HTTPS with OpenSSL through Boost.Asio. start_https makes the certificates, writes the
 * CA's PEM for clients and loads the server's certificate and key into a context, which
 * OpenSslLayer then owns together with the CA file. accept() moves a TCP socket into an
 * OpenSslHooks, runs the handshake and wraps the hooks in a Connection only if that succeeds. Each
 * hooks object shares ownership of the layer, so the context and the CA file outlast the
 * connections that use them.
 */
#include "tools/sandbox/platform/https.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include "tools/sandbox/connection_hooks.h"
#include "tools/sandbox/platform/posix/ca_file.h"
#include "tools/sandbox/platform/posix/certificates.h"

namespace smsotp::sandbox {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;

// Makes co_await return the error in a tuple instead of throwing it.
constexpr auto kAwaitTuple = asio::as_tuple(asio::use_awaitable);

// Loads both PEM texts from memory. The certificate goes first, so that OpenSSL checks the key
// against it when the key is loaded; either load throws if it fails.
std::unique_ptr<asio::ssl::context> tls_context(const Certificates& certificates) {
  auto context = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
  context->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                       asio::ssl::context::no_sslv3);
  context->use_certificate_chain(asio::buffer(certificates.server_cert_pem));
  context->use_private_key(asio::buffer(certificates.server_key_pem), asio::ssl::context::pem);
  return context;
}

// Declared ahead because the hooks keep a pointer to the layer, while the layer's accept() creates
// the hooks.
class OpenSslLayer;

// Holds the layer, and with it the library's context and the CA file, for as long as it runs.
class OpenSslHooks final : public ConnectionHooks {
 public:
  OpenSslHooks(std::shared_ptr<const OpenSslLayer> layer, asio::ssl::context& context,
               asio::ip::tcp::socket socket, std::chrono::steady_clock::duration close_timeout)
      : layer_(std::move(layer)),
        stream_(beast::tcp_stream(std::move(socket)), context),
        close_timeout_(close_timeout) {}

  // The deadline sits on the TCP stream under TLS, so it covers the whole exchange of handshake
  // messages, not each read or write afresh.
  asio::awaitable<boost::system::error_code> handshake(std::chrono::steady_clock::duration within) {
    stream_.next_layer().expires_after(within);
    const auto [error] =
        co_await stream_.async_handshake(asio::ssl::stream_base::server, kAwaitTuple);
    co_return error;
  }

  Connection::executor_type executor() override { return stream_.get_executor(); }
  void expires_after(std::chrono::steady_clock::duration after) override {
    stream_.next_layer().expires_after(after);
  }
  void read(asio::mutable_buffer into, Connection::TransferHandler handler) override {
    stream_.async_read_some(into, on_stream_executor(std::move(handler)));
  }
  // One call may take only part of the buffers; the handler's byte count tells how much went out.
  void write(const Connection::WriteBuffers& from, Connection::TransferHandler handler) override {
    stream_.async_write_some(from, on_stream_executor(std::move(handler)));
  }
  asio::awaitable<void> close() override {
    // A peer that never answers the close_notify is not waited for long.
    stream_.next_layer().expires_after(close_timeout_);
    // The result is dropped: a timeout or a peer that has already gone ends the close just as a
    // proper answer does.
    co_await stream_.async_shutdown(kAwaitTuple);
  }

 private:
  // Declared before the stream and so destroyed after it.
  std::shared_ptr<const OpenSslLayer> layer_;
  asio::ssl::stream<beast::tcp_stream> stream_;
  std::chrono::steady_clock::duration close_timeout_;
};

class OpenSslLayer final : public TlsLayer, public std::enable_shared_from_this<OpenSslLayer> {
 public:
  OpenSslLayer(std::unique_ptr<asio::ssl::context> context, CaFile ca_file)
      : context_(std::move(context)), ca_file_(std::move(ca_file)) {}

  // shared_from_this needs a layer that a shared_ptr already owns, as start_https makes it. The
  // one timeout bounds the handshake here and later the close. When the handshake fails, the hooks
  // are destroyed and the socket closes with them.
  asio::awaitable<Result<Connection, std::string>> accept(
      asio::ip::tcp::socket socket, std::chrono::steady_clock::duration timeout) const override {
    auto hooks =
        std::make_unique<OpenSslHooks>(shared_from_this(), *context_, std::move(socket), timeout);
    if (const auto error = co_await hooks->handshake(timeout)) co_return failure(error.message());
    co_return Connection(std::move(hooks));
  }

 private:
  std::unique_ptr<asio::ssl::context> context_;
  CaFile ca_file_;
};

}  // namespace

std::optional<std::string> https_unavailable() {
  return std::nullopt;
}

Result<Https, std::string> start_https(const std::optional<std::filesystem::path>& cert_dir) {
  auto certificates = generate_certificates();
  if (!certificates) return failure("cannot generate certificates: " + certificates.error());
  auto written = write_ca_file(cert_dir, certificates->ca_pem);
  if (!written) return failure(std::move(written.error()));
  // Copied before `written` is moved into the layer: the braces below are evaluated left to right,
  // so reading the path there would come too late.
  std::filesystem::path path = written->path();
  auto context = tls_context(*certificates);
  return Https{std::make_shared<OpenSslLayer>(std::move(context), std::move(*written)),
               std::move(path)};
}

}  // namespace smsotp::sandbox

#include "tools/sandbox/platform/https.h"

#include <fmt/format.h>

#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include "tools/sandbox/platform/posix/ca_file.h"
#include "tools/sandbox/platform/posix/certificates.h"
#include "tools/sandbox/serve_requests.h"

namespace smsotp::sandbox {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;

std::unique_ptr<asio::ssl::context> tls_context(const Certificates& certificates) {
  auto context = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
  context->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                       asio::ssl::context::no_sslv3);
  context->use_certificate_chain(asio::buffer(certificates.server_cert_pem));
  context->use_private_key(asio::buffer(certificates.server_key_pem), asio::ssl::context::pem);
  return context;
}

class OpenSslLayer final : public TlsLayer {
 public:
  OpenSslLayer(std::unique_ptr<asio::ssl::context> context, CaFile ca_file)
      : context_(std::move(context)), ca_file_(std::move(ca_file)) {}

  asio::awaitable<void> serve(asio::ip::tcp::socket socket,
                              std::shared_ptr<Server::Shared> shared) const override {
    asio::ssl::stream<beast::tcp_stream> stream(beast::tcp_stream(std::move(socket)), *context_);
    stream.next_layer().expires_after(shared->settings.handshake_timeout);
    const auto [handshake_error] =
        co_await stream.async_handshake(asio::ssl::stream_base::server, kAwaitTuple);
    if (handshake_error) {
      shared->log.write(
          fmt::format("{} TLS handshake failed: {}", now_text(), handshake_error.message()));
      co_return;
    }
    co_await serve_requests(stream, shared);
    // A peer that never answers the close_notify is not waited for long.
    stream.next_layer().expires_after(shared->settings.handshake_timeout);
    co_await stream.async_shutdown(kAwaitTuple);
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
  std::filesystem::path path = written->path();
  auto context = tls_context(*certificates);
  return Https{std::make_shared<OpenSslLayer>(std::move(context), std::move(*written)),
               std::move(path)};
}

}  // namespace smsotp::sandbox

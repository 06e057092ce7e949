/*
 * Carries one HTTP request over a fresh blocking connection to the sandbox and returns the parsed
 * response. The structured calls fill in the headers the connection needs, pick plain TCP or
 * verified TLS from the sandbox's own setting, and share one write-then-read step. The raw call
 * skips that preparation so that a test can send bytes no HTTP library would write. Connection,
 * handshake and parse failures come out as exceptions, while an HTTP error status is an ordinary
 * response.
 */
#include "http_exchange.h"

#include <openssl/ssl.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <stdexcept>

namespace smsotp::testing {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;

namespace {

// The host must be a literal IP address: `make_address` does no name lookup and throws on anything
// else.
tcp::endpoint endpoint_of(const RunningSandbox& sandbox) {
  return {asio::ip::make_address(sandbox.host()), sandbox.port()};
}

// Works for the bare socket and the TLS stream alike. The buffer may hold bytes read past the
// response, and they go with it, which is fine as each connection carries one exchange.
template <class Stream>
HttpResponse round_trip(Stream& stream, HttpRequest& request) {
  http::write(stream, request);
  boost::beast::flat_buffer buffer;
  HttpResponse response;
  http::read(stream, buffer, response);
  return response;
}

}  // namespace

HttpResponse exchange(const RunningSandbox& sandbox, HttpRequest request,
                      const std::string& tls_name) {
  asio::io_context io;
  request.version(11);
  request.set(http::field::host, sandbox.base_url().substr(sandbox.base_url().find("//") + 2));
  request.keep_alive(false);
  // Derives the length header from the body, so it has to come after the last change to the body.
  request.prepare_payload();
  if (!sandbox.https()) {
    tcp::socket socket(io);
    socket.connect(endpoint_of(sandbox));
    return round_trip(socket, request);
  }
  asio::ssl::context context(asio::ssl::context::tls_client);
  // No system roots are loaded, so a certificate that does not chain to this file fails the
  // handshake.
  context.load_verify_file(sandbox.ca_file()->string());
  context.set_verify_mode(asio::ssl::verify_peer);
  asio::ssl::stream<tcp::socket> stream(io, context);
  // Verifying the peer checks the chain but compares no name. The name has to be set before the
  // handshake, which is where the check runs.
  SSL_set1_host(stream.native_handle(), tls_name.c_str());
  stream.next_layer().connect(endpoint_of(sandbox));
  stream.handshake(asio::ssl::stream_base::client);
  return round_trip(stream, request);
}

HttpResponse get(const RunningSandbox& sandbox, const std::string& target) {
  return exchange(sandbox, HttpRequest(http::verb::get, target, 11));
}

// Nothing is added or corrected, so host, length and line ends are the caller's affair. The
// sending side stays open after the write: for an incomplete request the read blocks until the
// sandbox answers or closes.
HttpResponse exchange_raw(const RunningSandbox& sandbox, const std::string& bytes) {
  if (sandbox.https()) throw std::logic_error("raw requests go to a plain sandbox");
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect(endpoint_of(sandbox));
  asio::write(socket, asio::buffer(bytes));
  boost::beast::flat_buffer buffer;
  HttpResponse response;
  http::read(socket, buffer, response);
  return response;
}

}  // namespace smsotp::testing

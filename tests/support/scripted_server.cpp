#include "support/scripted_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <stdexcept>

#include "common/ascii.h"

namespace smsotp::testing {

namespace {

EVP_PKEY* dh_parameters(const std::string& group) {
  EVP_PKEY_CTX* generator = EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr);
  EVP_PKEY* parameters = nullptr;
  if (generator && EVP_PKEY_paramgen_init(generator) > 0 &&
      EVP_PKEY_CTX_set_group_name(generator, group.c_str()) > 0) {
    EVP_PKEY_paramgen(generator, &parameters);
  }
  EVP_PKEY_CTX_free(generator);
  return parameters;
}

void append_key_log_line(const SSL* tls, const char* line) {
  const auto* options = static_cast<const TlsOptions*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(tls)));
  std::FILE* log = std::fopen(options->key_log.c_str(), "a");
  if (!log) return;
  std::fprintf(log, "%s\n", line);
  std::fclose(log);
}

// `options` must outlive the context.
SSL_CTX* make_tls_context(const TlsOptions& options) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  // First, since the cipher list may lower the security level that the identity must meet.
  if (!ctx ||
      (!options.ciphers.empty() && !SSL_CTX_set_cipher_list(ctx, options.ciphers.c_str())) ||
      (!options.signature_algorithms.empty() &&
       !SSL_CTX_set1_sigalgs_list(ctx, options.signature_algorithms.c_str()))) {
    SSL_CTX_free(ctx);
    throw std::runtime_error("scripted server: bad cipher or signature list");
  }
  if (options.dh_group.empty()) {
    SSL_CTX_set_dh_auto(ctx, 1);
  } else if (EVP_PKEY* group = dh_parameters(options.dh_group);
             !group || !SSL_CTX_set0_tmp_dh_pkey(ctx, group)) {
    EVP_PKEY_free(group);
    SSL_CTX_free(ctx);
    throw std::runtime_error("scripted server: bad DH group " + options.dh_group);
  }
  BIO* key_bio = BIO_new_mem_buf(options.identity.key_pem.data(),
                                 static_cast<int>(options.identity.key_pem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(key_bio, nullptr, nullptr, nullptr);
  BIO* cert_bio = BIO_new_mem_buf(options.identity.cert_pem.data(),
                                  static_cast<int>(options.identity.cert_pem.size()));
  X509* cert = PEM_read_bio_X509(cert_bio, nullptr, nullptr, nullptr);
  const bool ok = ctx && key && cert && SSL_CTX_use_certificate(ctx, cert) == 1 &&
                  SSL_CTX_use_PrivateKey(ctx, key) == 1;
  X509_free(cert);
  EVP_PKEY_free(key);
  BIO_free(cert_bio);
  BIO_free(key_bio);
  if (!ok) throw std::runtime_error("scripted server: bad TLS identity");
  if (options.min_version) SSL_CTX_set_min_proto_version(ctx, options.min_version);
  if (options.max_version) SSL_CTX_set_max_proto_version(ctx, options.max_version);
  if (!options.key_log.empty()) {
    SSL_CTX_set_app_data(ctx, const_cast<TlsOptions*>(&options));
    SSL_CTX_set_keylog_callback(ctx, append_key_log_line);
  }
  return ctx;
}

// Reads from the connection until the head and the announced body are in.
template <class Read>
std::string read_request(Read read) {
  std::string data;
  char buffer[4096];
  std::size_t head_end = std::string::npos;
  std::size_t wanted = 0;
  for (;;) {
    if (head_end == std::string::npos) {
      head_end = data.find("\r\n\r\n");
      if (head_end != std::string::npos) {
        head_end += 4;
        std::string head = data.substr(0, head_end);
        ascii::lower_in_place(head);
        const auto at = head.find("\r\ncontent-length:");
        if (at != std::string::npos) wanted = std::stoul(head.substr(at + 17));
      }
    }
    if (head_end != std::string::npos && data.size() >= head_end + wanted) return data;
    const long got = read(buffer, sizeof buffer);
    if (got <= 0) return data;
    data.append(buffer, static_cast<std::size_t>(got));
  }
}

// Sends a HelloRequest.
bool request_renegotiation(SSL* tls) {
  return SSL_renegotiate(tls) == 1 && SSL_do_handshake(tls) == 1;
}

// Takes in the client's new handshake after a HelloRequest, for three seconds at most. The socket
// reads without blocking meanwhile, because a client that has renegotiated waits for the reply and
// sends nothing more.
bool finish_renegotiation(SSL* tls, int fd) {
  if (SSL_renegotiate_pending(tls) == 0) return true;
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (;;) {
    char byte;
    const int n = SSL_peek(tls, &byte, 1);
    if (SSL_renegotiate_pending(tls) == 0) break;
    if (n > 0 || SSL_get_error(tls, n) != SSL_ERROR_WANT_READ) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd waiting{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) break;
  }
  ::fcntl(fd, F_SETFL, flags);
  ERR_clear_error();
  return SSL_renegotiate_pending(tls) == 0;
}

}  // namespace

std::string http_reply(const std::string& status_line, const std::vector<std::string>& headers,
                       const std::string& body) {
  std::string out = "HTTP/1.1 " + status_line + "\r\n";
  for (const auto& h : headers) out += h + "\r\n";
  out += "content-length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  return out;
}

ScriptedServer::ScriptedServer(const std::string& reply, std::optional<TlsOptions> tls)
    : ScriptedServer([reply](std::size_t) { return Reply{reply}; }, std::move(tls)) {}

ScriptedServer::ScriptedServer(Script script, std::optional<TlsOptions> tls)
    : script_(std::move(script)), tls_(std::move(tls)) {
  // A client that leaves early must not take the test process down with it.
  std::signal(SIGPIPE, SIG_IGN);
  if (tls_) tls_context_ = make_tls_context(*tls_);
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("scripted server: cannot listen on loopback");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

ScriptedServer::~ScriptedServer() {
  stopping_ = true;
  thread_.join();
  ::close(listener_);
  if (tls_context_) SSL_CTX_free(static_cast<SSL_CTX*>(tls_context_));
}

std::vector<std::string> ScriptedServer::requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

void ScriptedServer::serve() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, 20) <= 0) continue;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    handle(fd, connections_++);
    ::close(fd);
  }
}

void ScriptedServer::handle(int fd, std::size_t index) {
  const Reply reply = script_(index);
  SSL* tls = nullptr;
  if (tls_context_) {
    tls = SSL_new(static_cast<SSL_CTX*>(tls_context_));
    SSL_set_fd(tls, fd);
    if (SSL_accept(tls) != 1 || (reply.renegotiate_before_request && !request_renegotiation(tls))) {
      ERR_clear_error();
      SSL_free(tls);
      return;
    }
  }
  const auto read = [&](char* buffer, std::size_t size) -> long {
    return tls ? SSL_read(tls, buffer, static_cast<int>(size)) : ::read(fd, buffer, size);
  };
  if (reply.read_request) {
    std::string request = read_request(read);
    const std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
  }
  if (tls) {
    // One asked for before the request ends before another is asked for.
    const bool before = reply.renegotiate_before_request;
    const bool after = reply.renegotiate_after_request;
    const bool renegotiated =
        (!before || finish_renegotiation(tls, fd)) &&
        (!after || (request_renegotiation(tls) && finish_renegotiation(tls, fd)));
    if (!renegotiated) {
      ERR_clear_error();
      SSL_free(tls);
      return;
    }
    renegotiations_ += std::size_t{before} + std::size_t{after};
    if (reply.key_update_before_reply && SSL_key_update(tls, SSL_KEY_UPDATE_REQUESTED) != 1) {
      ERR_clear_error();
      SSL_free(tls);
      return;
    }
  }
  const auto send_all = [&](const std::string& bytes) {
    if (tls) return SSL_write(tls, bytes.data(), static_cast<int>(bytes.size())) > 0;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const long n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  };
  bool open = reply.bytes.empty() || send_all(reply.bytes);
  for (std::size_t i = 0; open && !reply.repeated.empty() && i < reply.repeat; ++i) {
    open = send_all(reply.repeated);
  }
  for (const auto& [delay, piece] : reply.paced) {
    if (!open) break;
    std::this_thread::sleep_for(delay);
    open = send_all(piece);
  }
  if (open && reply.hold.count() > 0) {
    // Until the client goes: its close makes the socket readable.
    pollfd waiting{fd, POLLIN, 0};
    (void)::poll(&waiting, 1, static_cast<int>(reply.hold.count()));
  }
  if (!reply.read_request && !tls) {
    ::shutdown(fd, SHUT_WR);
    char sink[4096];
    pollfd waiting{fd, POLLIN, 0};
    while (::poll(&waiting, 1, 5000) > 0 && ::read(fd, sink, sizeof sink) > 0) {
    }
  }
  if (tls) {
    if (reply.close_notify) SSL_shutdown(tls);
    SSL_free(tls);
  }
}

}  // namespace smsotp::testing

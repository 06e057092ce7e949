#pragma once
// A loopback server that plays a script: for each connection it reads one request (head, then
// as many body bytes as content-length announces), records the exact bytes, and sends the
// reply the script gives for it. Plain TCP, or TLS with a test certificate.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/test_certificates.h"

namespace smsotp::testing {

struct Reply {
  std::string bytes;
  // Read the request before answering; false answers (or closes) at once, and then takes in
  // whatever the client still sends until it closes, so that the answer is not cut off by a reset.
  bool read_request = true;
  // Sent after `bytes`, `repeat` times over or until the client goes: a peer that never ends.
  std::string repeated;
  std::size_t repeat = 0;
  // Sent after all that, each piece once its delay has passed: a head that comes late, a body that
  // comes in its own segment.
  std::vector<std::pair<std::chrono::milliseconds, std::string>> paced;
  // Then the connection is held open this long, or until the client closes it: a body withheld.
  std::chrono::milliseconds hold{0};
  // Over TLS, end with a close_notify; false closes the connection without one.
  bool close_notify = true;
  // Over TLS 1.2, ask the client to renegotiate (a HelloRequest) right after the handshake and/or
  // once the request is in. The reply waits until the client has renegotiated, for three seconds
  // at most; a client that does not is closed on without one.
  bool renegotiate_before_request = false;
  bool renegotiate_after_request = false;
  // Over TLS 1.3, update the keys and ask the client to update its own, just before the reply
  // (and after the session tickets that follow every handshake).
  bool key_update_before_reply = false;
};

struct TlsOptions {
  KeyPair identity;
  int min_version = 0;  // TLS1_VERSION ... TLS1_3_VERSION; 0: the library's default
  int max_version = 0;
  // Below TLS 1.3, in OpenSSL's own syntax (such as "AES128-SHA:@SECLEVEL=0"); empty: the default.
  std::string ciphers;
  std::string signature_algorithms;
  // The DHE group by name (such as "ffdhe2048"); empty: one that matches the certificate's key.
  std::string dh_group;
  // The server's own key log, appended to in the format that SSLKEYLOGFILE gets; empty: none.
  std::string key_log;
};

class ScriptedServer {
 public:
  // `script` gets the connection's index (0 for the first) and returns its reply.
  using Script = std::function<Reply(std::size_t connection)>;

  explicit ScriptedServer(Script script, std::optional<TlsOptions> tls = std::nullopt);
  // Every connection gets the same reply.
  explicit ScriptedServer(const std::string& reply, std::optional<TlsOptions> tls = std::nullopt);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  std::uint16_t port() const { return port_; }
  // The requests received so far, exactly as they arrived, one per connection that got as far
  // as sending one.
  std::vector<std::string> requests() const;
  std::size_t connections() const { return connections_; }
  // The renegotiations asked for that the clients went through with.
  std::size_t renegotiations() const { return renegotiations_; }

 private:
  void serve();
  void handle(int fd, std::size_t index);

  Script script_;
  std::optional<TlsOptions> tls_;
  void* tls_context_ = nullptr;  // SSL_CTX
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> connections_{0};
  std::atomic<std::size_t> renegotiations_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// A reply with this status line and headers, and an optional body: "HTTP/1.1 <status_line>\r\n"
// then each header line, then content-length, then the body.
std::string http_reply(const std::string& status_line, const std::vector<std::string>& headers = {},
                       const std::string& body = {});

}  // namespace smsotp::testing

#pragma once
// The roots that servers' certificates must chain to: the system's trust configuration, with
// SSL_CERT_FILE (a PEM bundle) and SSL_CERT_DIR (hashed folders, ':'-separated) taking the place
// of the default bundle and folder when set. Trust is the union of both. The hashed folder is
// asked first and the bundle is read only when an issuer is not found there, so a run whose
// chain resolves in the folder never parses the whole bundle.

#include <memory>
#include <string>

#include "common/result.h"

struct ssl_ctx_st;

namespace smsotp::gateway::tls {

class Trust {
 public:
  // Installs the trust into the certificate store of `context`. The returned trust must outlive
  // every use of the context.
  static Result<std::unique_ptr<Trust>, std::string> install(ssl_ctx_st* context);

  // Where the roots come from, for a trace: "bundle /etc/ssl/cert.pem (default), folders
  // /etc/ssl/certs (SSL_CERT_DIR)".
  const std::string& source() const { return source_; }

  ~Trust();
  Trust(const Trust&) = delete;
  Trust& operator=(const Trust&) = delete;

  struct State;

 private:
  Trust(std::unique_ptr<State> state, std::string source);
  std::unique_ptr<State> state_;
  std::string source_;
};

}  // namespace smsotp::gateway::tls

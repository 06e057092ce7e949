#pragma once
// The checks OpenSSL's security level makes during a handshake, with one exception for old
// gateways. TLS 1.0 and 1.1 can sign a key exchange only with MD5+SHA-1 (RSA keys) or SHA-1
// (ECDSA keys), which OpenSSL 3 rates below every level above 0, so each ECDHE or DHE handshake
// with such a gateway would fail although those versions are offered on purpose. Once a version
// below TLS 1.2 has been negotiated, these legacy signatures pass; a TLS 1.2 peer, which can
// sign with a stronger hash, is held to the level as before, and every other rule of the level
// (key sizes, cipher suites, certificates) applies to every version.

struct ssl_ctx_st;
struct ssl_st;

namespace smsotp::gateway::tls {

class SecurityRules {
 public:
  // Puts the rules in place of the level's own checks in `context`, calling on those for
  // everything else; the rules must outlive every use of the context.
  void install(ssl_ctx_st* context);

 private:
  using Check = int (*)(const ssl_st*, const ssl_ctx_st*, int, int, int, void*, void*);
  static int check(const ssl_st* connection, const ssl_ctx_st* context, int operation, int bits,
                   int algorithm, void* detail, void* rules);

  Check level_ = nullptr;
};

}  // namespace smsotp::gateway::tls

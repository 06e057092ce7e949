#include "gateway/tls/openssl/security_rules.h"

#include <openssl/obj_mac.h>
#include <openssl/ssl.h>

namespace smsotp::gateway::tls {

namespace {

// While the ClientHello is written, the connection's version is the highest one offered
// (TLS 1.3), so the signatures it offers stay the level's; the version drops below TLS 1.2 only
// when the server has chosen an older one.
bool legacy_signature_of_older_version(const SSL* connection, int operation, int algorithm) {
  return (operation & SSL_SECOP_OTHER_TYPE) == SSL_SECOP_OTHER_SIGALG &&
         (algorithm == NID_md5_sha1 || algorithm == NID_sha1) && connection &&
         SSL_version(connection) < TLS1_2_VERSION;
}

}  // namespace

void SecurityRules::install(SSL_CTX* context) {
  level_ = SSL_CTX_get_security_callback(context);
  SSL_CTX_set0_security_ex_data(context, this);
  SSL_CTX_set_security_callback(context, check);
}

int SecurityRules::check(const SSL* connection, const SSL_CTX* context, int operation, int bits,
                         int algorithm, void* detail, void* rules) {
  if (legacy_signature_of_older_version(connection, operation, algorithm)) return 1;
  return static_cast<const SecurityRules*>(rules)->level_(connection, context, operation, bits,
                                                          algorithm, detail, rules);
}

}  // namespace smsotp::gateway::tls

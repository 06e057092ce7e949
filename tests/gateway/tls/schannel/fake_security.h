#pragma once
// A stand-in for SChannel behind the security interface's table of functions, so that the
// stream's handshake loop can be driven by a scripted peer. It speaks lines in place of TLS
// records: the client's hello is "hello", the server's message that completes a handshake is
// "welcome", application data goes as "data <bytes>", and "hello request" is the server asking
// to renegotiate, which decrypting reports as SEC_I_RENEGOTIATE. After that, the next handshake
// call makes a new hello from whatever input it is given, none included, as SChannel does.
// "ticket" and "key update" are a TLS 1.3 server's messages after the handshake: decrypting
// reports them as SEC_I_RENEGOTIATE too, leaving the message as the extra bytes that the next
// handshake call takes; a key update is answered with the client's own "key update".
//
// The credentials it hands out are those that `Accepts` allows, in either form; the connection
// is TLS 1.3 with TLS_AES_128_GCM_SHA256 when the newer form was taken, else TLS 1.2.
//
// Each completed handshake presents the next of the given certificates (the last one again when
// they run out), so that the stream's own certificate check runs on something real. One fake at
// a time: the table's functions find it through a global.

#include <cstddef>
#include <string>
#include <vector>

#include "gateway/tls/schannel/windows_security.h"

namespace smsotp::gateway::tls {

class FakeSecurity {
 public:
  // Which form of credentials AcquireCredentialsHandleW grants.
  enum class Accepts { kBoth, kOlderFormOnly, kNothing };

  // Takes the certificates over.
  explicit FakeSecurity(std::vector<PCCERT_CONTEXT> certificates, Accepts accepts = Accepts::kBoth);
  ~FakeSecurity();
  FakeSecurity(const FakeSecurity&) = delete;
  FakeSecurity& operator=(const FakeSecurity&) = delete;

  SecurityFunctionTableW& table() { return table_; }
  // The versions of SChannel that each request for credentials enabled, in order ("1.0 1.1 1.2
  // 1.3"), with the form's name first: "new 1.0 1.1 1.2 1.3", "old 1.0 1.1 1.2".
  const std::vector<std::string>& credential_requests() const { return credential_requests_; }

 private:
  friend struct FakeCalls;

  SecurityFunctionTableW table_{};
  std::vector<PCCERT_CONTEXT> certificates_;
  Accepts accepts_;
  std::vector<std::string> credential_requests_;
  bool tls13_ = false;               // the newer form was granted
  bool post_handshake_due_ = false;  // a ticket or key update was decrypted, not yet taken
  std::size_t handshakes_ = 0;       // completed ones
  bool hello_due_ = false;           // a hello request was decrypted and not yet answered
};

}  // namespace smsotp::gateway::tls

#pragma once
// A stand-in for SChannel behind the security interface's table of functions, so that the
// stream's handshake loop can be driven by a scripted peer. It speaks lines in place of TLS
// records: the client's hello is "hello", the server's message that completes a handshake is
// "welcome", application data goes as "data <bytes>", and "hello request" is the server asking
// to renegotiate, which decrypting reports as SEC_I_RENEGOTIATE. After that, the next handshake
// call makes a new hello from whatever input it is given, none included, as SChannel does.
//
// Each completed handshake presents the next of the given certificates (the last one again when
// they run out), so that the stream's own certificate check runs on something real. One fake at
// a time: the table's functions find it through a global.

#include <cstddef>
#include <vector>

#include "gateway/tls/schannel/windows_security.h"

namespace smsotp::gateway::tls {

class FakeSecurity {
 public:
  // Takes the certificates over.
  explicit FakeSecurity(std::vector<PCCERT_CONTEXT> certificates);
  ~FakeSecurity();
  FakeSecurity(const FakeSecurity&) = delete;
  FakeSecurity& operator=(const FakeSecurity&) = delete;

  SecurityFunctionTableW& table() { return table_; }

 private:
  friend struct FakeCalls;

  SecurityFunctionTableW table_{};
  std::vector<PCCERT_CONTEXT> certificates_;
  std::size_t handshakes_ = 0;  // completed ones
  bool hello_due_ = false;      // a hello request was decrypted and not yet answered
};

}  // namespace smsotp::gateway::tls

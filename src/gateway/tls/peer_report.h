#pragma once
// What a handshake showed of the server, gathered only when a trace asks for it. The backend
// fills in plain facts as text; the gateway's trace prints them as they stand, so that both
// backends give the same lines apart from the texts that come from their libraries.

#include <string>
#include <vector>

namespace smsotp::gateway::tls {

struct CertificateFacts {
  std::string subject;                 // one line, "CN=localhost, O=Example"
  std::string issuer;                  // the same form
  std::vector<std::string> alt_names;  // "DNS:localhost", "IP:127.0.0.1", in certificate order
  std::string not_before;              // "2026-12-18 00:41:31 UTC"
  std::string not_after;
};

struct PeerReport {
  std::string version;  // "TLSv1.3"; empty when the handshake ended before it was agreed
  std::string cipher;   // the suite's IANA name, "TLS_AES_128_GCM_SHA256"; empty likewise
  std::vector<CertificateFacts> chain;  // as the server sent it, its own certificate first
  std::string leaf_sha256;   // SHA-256 of the server's certificate (DER): "AB:CD:..." upper case
  std::string verification;  // "ok", or why the certificate was refused, in the backend's words
  std::string trust;         // where the trusted roots came from
  std::vector<std::string> notes;  // anything else worth one line each (the key log file, say)
};

}  // namespace smsotp::gateway::tls

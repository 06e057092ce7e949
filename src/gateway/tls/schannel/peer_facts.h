#pragma once

#include <string>

#include "gateway/tls/peer_report.h"
#include "gateway/tls/schannel/windows_security.h"

namespace smsotp::gateway::tls {

// "TLSv1.2" for an SP_PROT_* client or server flag; empty for another.
std::string protocol_name(DWORD protocol);

// The server's certificate first, then the others it sent (the certificate's own store), with
// the SHA-256 fingerprint of the first.
void describe_certificates(PCCERT_CONTEXT server, PeerReport& into);

// A text of the system's wide characters as UTF-8.
std::string utf8_of(std::wstring_view wide);

}  // namespace smsotp::gateway::tls

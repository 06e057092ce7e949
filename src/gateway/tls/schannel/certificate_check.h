#pragma once

#include <cstdint>
#include <string>

#include "common/result.h"
#include "gateway/tls/schannel/windows_security.h"

namespace smsotp::gateway::tls {

// Builds the chain of the certificate that the server presented on `context`, with the other
// certificates it sent as intermediates and revocation checked from cached information only,
// and verifies it under the SSL policy for a server named `server_name`. Fails with the status
// that the connection fails with when the certificate does not serve.
Result<void, std::int32_t> check_server_certificate(const SecurityFunctionTableW& security,
                                                    CtxtHandle& context,
                                                    const std::wstring& server_name);

}  // namespace smsotp::gateway::tls

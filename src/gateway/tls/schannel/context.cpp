#include "gateway/tls/context.h"

#include "gateway/tls/schannel/context_state.h"
#include "platform/os_error.h"

namespace smsotp::gateway::tls {

Context::Context(std::unique_ptr<State> state) : state_(std::move(state)) {}
Context::~Context() = default;

// Client sides of TLS 1.0 to 1.2 only, strong ciphers only, and no certificate of the user's
// offered; the server's certificate is left to the program's own check after the handshake.
Result<std::unique_ptr<Context>, std::string> Context::create() {
  SCHANNEL_CRED wanted{};
  wanted.dwVersion = SCHANNEL_CRED_VERSION;
  wanted.grbitEnabledProtocols =
      SP_PROT_TLS1_0_CLIENT | SP_PROT_TLS1_1_CLIENT | SP_PROT_TLS1_2_CLIENT;
  wanted.dwFlags =
      SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS | SCH_USE_STRONG_CRYPTO;
  CredHandle handle{};
  TimeStamp expiry{};
  const SECURITY_STATUS status =
      AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND,
                                nullptr, &wanted, nullptr, nullptr, &handle, &expiry);
  if (status != SEC_E_OK) {
    return failure("cannot create the TLS context: " +
                   platform::os_error_text(static_cast<int>(status)));
  }
  auto state = std::make_unique<State>();
  state->credentials = handle;
  return std::unique_ptr<Context>(new Context(std::move(state)));
}

// SChannel is part of the system and the credentials are cheap to hold, so create() did it all.
Result<void, std::string> Context::prepare() {
  return {};
}

}  // namespace smsotp::gateway::tls

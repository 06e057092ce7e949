#include "gateway/tls/schannel/context.h"

#include "platform/os_error.h"

namespace smsotp::gateway::tls {

// Client sides of TLS 1.0 to 1.2 only, strong ciphers only, and no certificate of the user's
// offered; the server's certificate is left to the program's own check after the handshake.
Result<std::unique_ptr<SchannelContext>, std::string> SchannelContext::create() {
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
  auto context = std::make_unique<SchannelContext>();
  context->credentials = handle;
  return context;
}

std::string backend_library() { return "SChannel"; }

Result<std::unique_ptr<ContextHooks>, std::string> make_context_hooks() {
  auto context = SchannelContext::create();
  if (!context) return failure(std::move(context).error());
  return std::unique_ptr<ContextHooks>(std::move(*context));
}

}  // namespace smsotp::gateway::tls

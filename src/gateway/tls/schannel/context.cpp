/*
 * Acquires the outbound SChannel credentials that a client's streams share, and wraps them in a
 * context object. make_context_hooks fetches the system's function table and passes it to create,
 * which tries the newer credentials form and then the older one. Both forms go through the same
 * acquire call and differ only in the structure they hand it. Once the context is constructed, it
 * owns the handle and frees it through the same table.
 */
#include "gateway/tls/schannel/context.h"

#include "common/option_table.h"
#include "platform/environment.h"
#include "platform/os_error.h"

namespace smsotp::gateway::tls {

namespace {

// Used in opposite senses: the older form lists these versions as enabled, the newer one disables
// everything outside them and TLS 1.3.
constexpr DWORD kTls10To12 = SP_PROT_TLS1_0_CLIENT | SP_PROT_TLS1_1_CLIENT | SP_PROT_TLS1_2_CLIENT;
// Strong ciphers only, no certificate of the user's offered, and the server's certificate left
// to the program's own check after the handshake.
constexpr DWORD kFlags =
    SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS | SCH_USE_STRONG_CRYPTO;

// `wanted` is untyped because it carries either credentials structure; SChannel tells them apart
// by the dwVersion that each starts with.
SECURITY_STATUS acquire(SecurityFunctionTableW& security, void* wanted, CredHandle& handle) {
  TimeStamp expiry{};
  return security.AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W),
                                            SECPKG_CRED_OUTBOUND, nullptr, wanted, nullptr, nullptr,
                                            &handle, &expiry);
}

// The newer form names the versions that are not wanted.
SECURITY_STATUS acquire_with_tls13(SecurityFunctionTableW& security, CredHandle& handle) {
  TLS_PARAMETERS versions{};
  // The complement sets every bit but the wanted ones, so protocol versions not named here stay
  // disabled.
  versions.grbitDisabledProtocols = ~(kTls10To12 | SP_PROT_TLS1_3_CLIENT);
  SCH_CREDENTIALS wanted{};
  wanted.dwVersion = SCH_CREDENTIALS_VERSION;
  wanted.dwFlags = kFlags;
  wanted.cTlsParameters = 1;
  wanted.pTlsParameters = &versions;
  return acquire(security, &wanted, handle);
}

SECURITY_STATUS acquire_up_to_tls12(SecurityFunctionTableW& security, CredHandle& handle) {
  SCHANNEL_CRED wanted{};
  wanted.dwVersion = SCHANNEL_CRED_VERSION;
  wanted.grbitEnabledProtocols = kTls10To12;
  wanted.dwFlags = kFlags;
  return acquire(security, &wanted, handle);
}

}  // namespace

SchannelContext::SchannelContext(SecurityFunctionTableW& security, CredHandle credentials,
                                 Credentials form)
    : security(security), credentials(credentials), form(form) {}

// Systems before TLS 1.3 refuse the newer form of credentials; they get the older one, with the
// versions that they have.
Result<std::unique_ptr<SchannelContext>, std::string> SchannelContext::create(
    SecurityFunctionTableW& security) {
  CredHandle handle{};
  Credentials form = Credentials::kTls13;
  // Any failure leads to the second attempt, not just a refusal of the form; if that fails too,
  // only its status is reported.
  if (acquire_with_tls13(security, handle) != SEC_E_OK) {
    // The second attempt starts from a zeroed handle, whatever the first one left in it.
    handle = {};
    form = Credentials::kTls12;
    if (const SECURITY_STATUS status = acquire_up_to_tls12(security, handle); status != SEC_E_OK) {
      return failure("cannot create the TLS context: " +
                     platform::os_error_text(static_cast<int>(status)));
    }
  }
  // From here on the context's destructor frees the handle, so it must not be freed here as well.
  auto context = std::make_unique<SchannelContext>(security, handle, form);
  // A variable that is set but empty counts as not set and leaves no note.
  if (const auto key_log = platform::environment_variable(options::kKeyLogVariable);
      key_log && !key_log->empty()) {
    context->note = std::string(options::kKeyLogVariable) +
                    " is ignored: SChannel does not export the TLS secrets";
  }
  return context;
}

std::string backend_library() {
  return "SChannel";
}

Result<std::unique_ptr<ContextHooks>, std::string> make_context_hooks() {
  SecurityFunctionTableW* security = InitSecurityInterfaceW();
  if (!security) return failure(std::string("cannot create the TLS context: no SChannel"));
  auto context = SchannelContext::create(*security);
  if (!context) return failure(std::move(context).error());
  return std::unique_ptr<ContextHooks>(std::move(*context));
}

}  // namespace smsotp::gateway::tls

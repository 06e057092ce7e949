/*
 * Checks the certificate the server presented on a finished handshake, in three steps that each
 * feed the next. The certificate is read from the security context, a chain is built from it, and
 * the chain is put to the SSL policy together with the server name. The chain's trust errors are
 * used twice: before the policy call to choose its flags, and after it, with the policy's status,
 * to reach the verdict. A system call that fails on the way ends the check with that call's own
 * status.
 */
#include "gateway/tls/schannel/certificate_check.h"

#include <memory>

#include "gateway/tls/schannel/certificate_verdict.h"

namespace smsotp::gateway::tls {

// The verdict code uses its own copies of these values, so a mismatch with the Windows headers has
// to stop the build.
static_assert(kChainIsRevoked == CERT_TRUST_IS_REVOKED);
static_assert(kChainRevocationUnknown == CERT_TRUST_REVOCATION_STATUS_UNKNOWN);
static_assert(kChainIsPartial == CERT_TRUST_IS_PARTIAL_CHAIN);
static_assert(kChainOfflineRevocation == CERT_TRUST_IS_OFFLINE_REVOCATION);
static_assert(kStatusChaining == static_cast<std::int32_t>(CERT_E_CHAINING));
static_assert(kStatusRevoked == static_cast<std::int32_t>(CRYPT_E_REVOKED));

namespace {

struct FreeCertificate {
  void operator()(const CERT_CONTEXT* certificate) const {
    CertFreeCertificateContext(certificate);
  }
};
struct FreeChain {
  void operator()(const CERT_CHAIN_CONTEXT* chain) const { CertFreeCertificateChain(chain); }
};

Failure<std::int32_t> last_error() {
  return failure(static_cast<std::int32_t>(GetLastError()));
}

}  // namespace

Result<void, std::int32_t> check_server_certificate(const SecurityFunctionTableW& security,
                                                    CtxtHandle& context,
                                                    const std::wstring& server_name) {
  PCCERT_CONTEXT presented = nullptr;
  const SECURITY_STATUS queried =
      security.QueryContextAttributesW(&context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &presented);
  if (queried != SEC_E_OK) return failure(static_cast<std::int32_t>(queried));
  // The query hands over a counted reference, which this owner releases on every return below.
  const std::unique_ptr<const CERT_CONTEXT, FreeCertificate> certificate(presented);

  // Server authentication, or either of the two server-gated-cryptography usages.
  LPSTR usages[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH),
                    const_cast<LPSTR>(szOID_SERVER_GATED_CRYPTO),
                    const_cast<LPSTR>(szOID_SGC_NETSCAPE)};
  // With the OR match, one of the three usages is enough. `usages` must outlive the chain call,
  // since the structure only points at it.
  CERT_CHAIN_PARA wanted{};
  wanted.cbSize = sizeof wanted;
  wanted.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
  wanted.RequestedUsage.Usage.cUsageIdentifier = 3;
  wanted.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  PCCERT_CHAIN_CONTEXT built = nullptr;
  // Success here means only that a chain was built, not that it is trusted; what is wrong with it
  // is in TrustStatus.
  if (!CertGetCertificateChain(
          nullptr, certificate.get(), nullptr, certificate->hCertStore, &wanted,
          CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT | CERT_CHAIN_REVOCATION_CHECK_CACHE_ONLY,
          nullptr, &built)) {
    return last_error();
  }
  const std::unique_ptr<const CERT_CHAIN_CONTEXT, FreeChain> chain(built);
  const std::uint32_t chain_errors = chain->TrustStatus.dwErrorStatus;

  HTTPSPolicyCallbackData server{};
  server.cbStruct = sizeof server;
  server.dwAuthType = AUTHTYPE_SERVER;
  // Some policies ignore the flag below for revocation that is merely unknown; this one they
  // follow, and it is given only when no certificate is known to be revoked.
  server.fdwChecks = overlook_revocation(chain_errors) ? SECURITY_FLAG_IGNORE_REVOCATION : 0;
  server.pwszServerName = const_cast<wchar_t*>(server_name.c_str());
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  policy.dwFlags = CERT_CHAIN_POLICY_IGNORE_ALL_REV_UNKNOWN_FLAGS;
  policy.pvExtraPolicyPara = &server;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  // The return value tells whether the policy could be evaluated at all; its finding, such as a
  // name mismatch, is in status.dwError.
  if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policy, &status)) {
    return last_error();
  }
  return certificate_verdict(chain_errors, static_cast<std::int32_t>(status.dwError));
}

}  // namespace smsotp::gateway::tls

/*
 * Holds the pure decisions on chain error bits and policy status, free of system calls.
 */
#include "gateway/tls/schannel/certificate_verdict.h"

namespace smsotp::gateway::tls {

// 0x01000040 (unknown and offline) gives true; 0x01000044 adds the revoked bit and gives false.
bool overlook_revocation(std::uint32_t chain_errors) {
  return (chain_errors & (kChainRevocationUnknown | kChainOfflineRevocation)) != 0 &&
         (chain_errors & kChainIsRevoked) == 0;
}

Result<void, std::int32_t> certificate_verdict(std::uint32_t chain_errors,
                                               std::int32_t policy_status) {
  // The policy's own status takes precedence over the chain bits.
  if (policy_status != 0) return failure(policy_status);
  if (chain_errors & kChainIsRevoked) return failure(kStatusRevoked);
  if (chain_errors & kChainIsPartial) return failure(kStatusChaining);
  return {};
}

}  // namespace smsotp::gateway::tls

#pragma once
// The last word on a server's certificate: the chain engine's trust errors and the SSL policy's
// status decide together, because the policy alone lets two things through that must not pass
// (a chain that ends at an unknown issuer, and on some systems a known revocation) and stops one
// that must pass (a revocation status that is merely unknown, as with no cached information).

#include <cstdint>

#include "common/result.h"

namespace smsotp::gateway::tls {

// Trust error bits of a chain, as the chain engine reports them.
inline constexpr std::uint32_t kChainIsRevoked = 0x00000004;
inline constexpr std::uint32_t kChainRevocationUnknown = 0x00000040;
inline constexpr std::uint32_t kChainIsPartial = 0x00010000;
inline constexpr std::uint32_t kChainOfflineRevocation = 0x01000000;

// The statuses that the verdict adds of its own.
inline constexpr std::int32_t kStatusChaining = static_cast<std::int32_t>(0x800B010A);
inline constexpr std::int32_t kStatusRevoked = static_cast<std::int32_t>(0x80092010);

// Whether the policy is told to overlook revocation: only when the chain's one revocation
// trouble is an unknown status, never when a certificate is known to be revoked.
bool overlook_revocation(std::uint32_t chain_errors);

// Succeeds when the connection may go on, else fails with the status that it fails with.
Result<void, std::int32_t> certificate_verdict(std::uint32_t chain_errors,
                                               std::int32_t policy_status);

}  // namespace smsotp::gateway::tls

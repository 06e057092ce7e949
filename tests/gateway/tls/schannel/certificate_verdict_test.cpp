#include "gateway/tls/schannel/certificate_verdict.h"

#include <gtest/gtest.h>

namespace smsotp::gateway::tls {
namespace {

constexpr std::int32_t kUntrustedRoot = static_cast<std::int32_t>(0x800B0109);
constexpr std::int32_t kNameMismatch = static_cast<std::int32_t>(0x800B010F);
constexpr std::uint32_t kNotTimeValid = 0x00000001;

TEST(CertificateVerdict, JoinsTheChainErrorsAndThePolicyStatus) {
  const struct {
    const char* name;
    std::uint32_t chain_errors;
    std::int32_t policy_status;
    std::int32_t verdict;  // 0: the connection goes on
  } cases[] = {
      {"clean", 0, 0, 0},
      {"revocation unknown", kChainRevocationUnknown | kChainOfflineRevocation, 0, 0},
      {"policy refuses", kNotTimeValid, kNameMismatch, kNameMismatch},
      {"policy status wins", kChainIsPartial, kUntrustedRoot, kUntrustedRoot},
      {"partial chain the policy passed", kChainIsPartial, 0, kStatusChaining},
      {"revoked the policy passed", kChainIsRevoked | kChainRevocationUnknown, 0, kStatusRevoked},
  };
  for (const auto& c : cases) {
    const auto verdict = certificate_verdict(c.chain_errors, c.policy_status);
    EXPECT_EQ(verdict ? 0 : verdict.error(), c.verdict) << c.name;
  }
  EXPECT_EQ(kStatusChaining, -2146762486);
}

TEST(CertificateVerdict, OverlooksOnlyAnUnknownRevocationStatus) {
  EXPECT_TRUE(overlook_revocation(kChainRevocationUnknown));
  EXPECT_TRUE(overlook_revocation(kChainOfflineRevocation | kChainRevocationUnknown));
  EXPECT_FALSE(overlook_revocation(0));
  EXPECT_FALSE(overlook_revocation(kChainIsRevoked | kChainRevocationUnknown));
  EXPECT_FALSE(overlook_revocation(kChainIsPartial));
}

}  // namespace
}  // namespace smsotp::gateway::tls

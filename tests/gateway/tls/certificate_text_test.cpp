#include "gateway/tls/certificate_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace smsotp::gateway::tls {
namespace {

TEST(CertificateText, FactsAreWrittenAlikeByEveryBackend) {
  const std::vector<std::uint8_t> digest = {0x00, 0xAB, 0x0F, 0xF0};
  EXPECT_EQ(fingerprint_text(digest), "00:AB:0F:F0");
  EXPECT_EQ(fingerprint_text({}), "");

  const struct {
    std::vector<std::uint8_t> bytes;
    std::string text;
  } addresses[] = {
      {{127, 0, 0, 1}, "IP:127.0.0.1"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "IP:::1"},
      {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0a, 0, 0x0b}, "IP:2001:db8::a:b"},
      {{1, 2, 3}, "IP:010203"},  // neither length of an address
  };
  for (const auto& a : addresses) EXPECT_EQ(ip_name_text(a.bytes), a.text);

  EXPECT_EQ(utc_text({2026, 1, 2, 3, 4, 5}), "2026-01-02 03:04:05 UTC");
  EXPECT_EQ(utc_text({10000, 12, 31, 23, 59, 60}), "10000-12-31 23:59:60 UTC");
}

}  // namespace
}  // namespace smsotp::gateway::tls

#include "message/chacha_generator.h"

#include <gtest/gtest.h>

namespace smsotp::message {
namespace {

// The ChaCha20 block for an all-zero key and nonce at counter 0 (RFC 8439, appendix A.1,
// test vector 1): its first serialised bytes are 76 b8 e0 ad a0 f1 3d 90.
TEST(ChaChaGenerator, MatchesTheKnownZeroKeyBlock) {
  ChaChaGenerator generator(std::array<std::uint8_t, 32>{});
  EXPECT_EQ(generator.next_word(), 0xade0b876u);
  EXPECT_EQ(generator.next_word(), 0x903df1a0u);
  for (int i = 2; i < 16; ++i) generator.next_word();
  // Block 1 starts with 9f 07 e7 be.
  EXPECT_EQ(generator.next_word(), 0xbee7079fu);
}

}  // namespace
}  // namespace smsotp::message

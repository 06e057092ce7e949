/*
 * Hashes the bytes in one OpenSSL call; the static_assert ties the 32-byte result to the library's
 * digest length.
 */
#include "tools/sandbox/platform/sha256.h"

#include <openssl/sha.h>

namespace smsotp::sandbox {

std::array<unsigned char, 32> sha256(std::string_view bytes) {
  static_assert(SHA256_DIGEST_LENGTH == 32);
  std::array<unsigned char, 32> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest.data());
  return digest;
}

}  // namespace smsotp::sandbox

/*
 * Hashes bytes with the Windows CNG library: it opens the SHA-256 provider, runs the one-shot
 * BCryptHash and turns a failure of either into an exception. The unique_ptr closes the provider
 * on return and on throw alike.
 */
#include "tools/sandbox/platform/sha256.h"

#include <windows.h>
// bcrypt.h needs windows.h before it.
#include <bcrypt.h>

#include <memory>
#include <stdexcept>
#include <type_traits>

namespace smsotp::sandbox {

namespace {

struct ProviderCloser {
  void operator()(void* provider) const { ::BCryptCloseAlgorithmProvider(provider, 0); }
};
using Provider = std::unique_ptr<std::remove_pointer_t<BCRYPT_ALG_HANDLE>, ProviderCloser>;

}  // namespace

std::array<unsigned char, 32> sha256(std::string_view bytes) {
  std::array<unsigned char, 32> digest{};
  BCRYPT_ALG_HANDLE opened = nullptr;
  NTSTATUS status = ::BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  // A failed open leaves this null, so the hash is skipped and the open's own status reaches the
  // check below.
  const Provider provider(status >= 0 ? opened : nullptr);
  if (provider) {
    status = ::BCryptHash(
        provider.get(), nullptr, 0, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
        static_cast<ULONG>(bytes.size()), digest.data(), static_cast<ULONG>(digest.size()));
  }
  // Every Windows since Vista has SHA-256: a failure here is a broken system.
  if (status < 0) throw std::runtime_error("SHA-256 is not available from the system");
  return digest;
}

}  // namespace smsotp::sandbox

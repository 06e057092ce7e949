#include "platform/random_seed.h"

// bcrypt.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <cstdio>
#include <memory>
#include <type_traits>

#include "platform/os_error.h"
#include "platform/windows/seed_source.h"

namespace smsotp::platform {

namespace windows {

namespace {

struct LibraryFreer {
  void operator()(HMODULE module) const { ::FreeLibrary(module); }
};

using ProcessPrngFunction = BOOL(WINAPI*)(PBYTE data, SIZE_T size);

// No import library names ProcessPrng, so it is looked up at run time, and only in the system
// folder: the current folder, where the configuration lives, must not be able to supply it.
Result<void, std::string> fill_from_process_prng(Seed& seed) {
  const std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryFreer> library(
      ::LoadLibraryExW(L"bcryptprimitives.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  if (!library) {
    return failure("cannot load bcryptprimitives.dll: " +
                   os_error_text(static_cast<int>(::GetLastError())));
  }
  const FARPROC found = ::GetProcAddress(library.get(), "ProcessPrng");
  if (!found) {
    return failure("cannot find ProcessPrng: " + os_error_text(static_cast<int>(::GetLastError())));
  }
  const auto process_prng =
      reinterpret_cast<ProcessPrngFunction>(reinterpret_cast<void (*)()>(found));
  // The source does not fail; its result carries nothing to act on.
  (void)process_prng(seed.data(), seed.size());
  return {};
}

// bcrypt.dll is an import like the program's other system libraries, which Windows looks for in
// the system folder before the current one. An NTSTATUS has no text in the system's message
// table, so its code stands alone.
Result<void, std::string> fill_from_bcrypt(Seed& seed) {
  const NTSTATUS status = ::BCryptGenRandom(nullptr, seed.data(), static_cast<ULONG>(seed.size()),
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (BCRYPT_SUCCESS(status)) return {};
  char code[11];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
  return failure(std::string("BCryptGenRandom failed with NTSTATUS ") + code);
}

constexpr SeedSource kSystemSeedSources[] = {
    {"ProcessPrng", fill_from_process_prng},
    {"BCryptGenRandom", fill_from_bcrypt},
};

}  // namespace

std::span<const SeedSource> system_seed_sources() {
  return kSystemSeedSources;
}

}  // namespace windows

Result<RandomSeed, std::string> random_seed() {
  return windows::seed_from_first(windows::system_seed_sources());
}

}  // namespace smsotp::platform

#include "platform/random_seed.h"

#include <memory>

#include "platform/os_error.h"
#include "platform/windows/wide.h"

namespace smsotp::platform {

namespace {

struct LibraryFreer {
  void operator()(HMODULE module) const { ::FreeLibrary(module); }
};

using ProcessPrngFunction = BOOL(WINAPI*)(PBYTE data, SIZE_T size);

}  // namespace

// No import library names ProcessPrng, so it is looked up at run time, and only in the system
// folder: the current folder, where the configuration lives, must not be able to supply it.
Result<Seed, std::string> random_seed() {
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
  Seed seed{};
  // The source does not fail; its result carries nothing to act on.
  (void)process_prng(seed.data(), seed.size());
  return seed;
}

}  // namespace smsotp::platform

/* bcryptprimitives.dll with its one export that the program uses, for Wine releases that lack
   the library. Tests install it into the Wine prefix's system folder, where Windows keeps the
   real one, so that the program seeds from ProcessPrng as on Windows 10 and later rather than
   from its fallback; the program itself never ships with it. */
/* bcrypt.h needs windows.h before it. */
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

__declspec(dllexport) BOOL WINAPI ProcessPrng(PBYTE data, SIZE_T size) {
  while (size > 0) {
    const ULONG part = size > 0x10000000 ? 0x10000000 : (ULONG)size;
    if (!BCRYPT_SUCCESS(BCryptGenRandom(NULL, data, part, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
      return FALSE;
    }
    data += part;
    size -= part;
  }
  return TRUE;
}

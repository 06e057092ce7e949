#pragma once
// The program ends with _Exit, which skips the leak check that LeakSanitizer makes at a normal
// exit. A build with AddressSanitizer therefore asks for the check itself just before; a leak
// then ends the process with the sanitizer's report and exit status. Other builds do nothing.

#if defined(__SANITIZE_ADDRESS__)
#define SMSOTP_CHECKS_LEAKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SMSOTP_CHECKS_LEAKS 1
#endif
#endif

#ifdef SMSOTP_CHECKS_LEAKS
#include <sanitizer/lsan_interface.h>
#endif

namespace smsotp {

inline void check_leaks_before_exit() {
#ifdef SMSOTP_CHECKS_LEAKS
  __lsan_do_leak_check();
#endif
}

}  // namespace smsotp

#pragma once
// OpenSSL as smsotp's TLS library. The program itself loads it only when its first TLS
// connection starts: a run that stops early, or sends over plain HTTP, never pays for mapping
// and relocating libssl and libcrypto. It stays the system's shared library, so that the
// distribution's security updates reach it. Tests and tools link it as usual, and there loading
// it is a no-op.

#include <string>

#include "common/result.h"

namespace smsotp::gateway::tls {

// Makes OpenSSL's functions callable; fails with the loader's description of what is missing.
// Call before any OpenSSL function; later calls return at once.
Result<void, std::string> load_library();

}  // namespace smsotp::gateway::tls

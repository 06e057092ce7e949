// OpenSSL linked the usual way: the dynamic loader loaded it before main.
#include "gateway/tls/openssl/library.h"

namespace smsotp::gateway::tls {

Result<void, std::string> load_library() {
  return {};
}

}  // namespace smsotp::gateway::tls

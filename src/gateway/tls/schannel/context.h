#pragma once

#include "gateway/tls/context.h"
#include "gateway/tls/schannel/windows_security.h"

namespace smsotp::gateway::tls {

struct Context::State {
  CredHandle credentials{};
  // The connections call SChannel through the security interface's table of functions, so that
  // a test can put a fake one in its place.
  SecurityFunctionTableW* security = InitSecurityInterfaceW();

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() { FreeCredentialsHandle(&credentials); }
};

}  // namespace smsotp::gateway::tls

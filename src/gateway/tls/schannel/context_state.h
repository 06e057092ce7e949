/*
 * Ties a credentials handle to the lifetime of its state object; copying is deleted because two
 * copies would free the same handle.
 */
#pragma once

#include "gateway/tls/context.h"
#include "gateway/tls/schannel/windows_security.h"

namespace smsotp::gateway::tls {

struct Context::State {
  CredHandle credentials{};

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() { FreeCredentialsHandle(&credentials); }
};

}  // namespace smsotp::gateway::tls

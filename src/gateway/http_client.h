#pragma once
// The HTTP client: every setting at its default. It holds what is read once at its creation
// (the bypass list, and the TLS trust it verifies servers with).

#include <memory>
#include <string>

#include "common/result.h"
#include "trace/trace.h"

namespace smsotp::gateway {

struct ClientState;  // client_state.h

struct HttpClient {
  std::shared_ptr<const ClientState> state;
};

// Creates the TLS context, installs its trust and reads the proxy settings. Fails with the
// cause's description when the TLS context or its trust cannot be set up. The client's
// connections are told to `trace`, which must outlive it.
Result<HttpClient, std::string> create_client(trace::Trace& trace);

}  // namespace smsotp::gateway

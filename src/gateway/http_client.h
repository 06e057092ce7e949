#pragma once
// The HTTP client: every setting at its default. It holds what is read once at its creation
// (the bypass list, and the TLS context with its trust, complete and unchanging from then on).

#include <memory>
#include <string>

#include "common/result.h"
#include "trace/trace.h"

namespace smsotp::gateway {

struct ClientState;  // client_state.h

// One client per run; it is moved, never copied, and an exchange keeps its state alive while
// it runs.
class HttpClient {
 public:
  explicit HttpClient(std::shared_ptr<const ClientState> state) : state(std::move(state)) {}
  HttpClient(HttpClient&&) noexcept = default;
  HttpClient& operator=(HttpClient&&) noexcept = default;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;
  ~HttpClient() = default;

  std::shared_ptr<const ClientState> state;
};

// Creates the TLS context, installs its trust and reads the proxy settings. Fails with the TLS
// layer's description when the TLS library or its trust cannot be set up, before any connection.
// The client's connections are told to `trace`, which must outlive it.
Result<HttpClient, std::string> create_client(trace::Trace& trace);

}  // namespace smsotp::gateway

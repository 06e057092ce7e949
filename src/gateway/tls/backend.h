#pragma once
// The hooks that a TLS backend implements, read only inside tls/: the front (context.cpp,
// stream.cpp) calls them in the one right order, and callers above see context.h and stream.h.
// A backend reports plain facts (HandshakeFailure, a set-up text) and never the gateway's records.

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>
#include <memory>
#include <string>

#include "common/result.h"
#include "gateway/tls/handshake_failure.h"
#include "gateway/tls/peer_name.h"
#include "gateway/tls/peer_report.h"
#include "gateway/tls/stream.h"

namespace smsotp::gateway::tls {

// One TLS connection over the connection below it, before and after its handshake.
class StreamHooks {
 public:
  using HandshakeHandler = boost::asio::any_completion_handler<void(boost::system::error_code)>;

  virtual ~StreamHooks() = default;
  virtual Stream::executor_type executor() = 0;
  virtual Stream::lowest_layer_type& lowest_layer() = 0;
  // The handshake with a server that `peer` names, then the check of its certificate.
  virtual void handshake(const PeerName& peer, HandshakeHandler handler) = 0;
  virtual void read(boost::asio::mutable_buffer into, Stream::TransferHandler handler) = 0;
  virtual void write(boost::asio::const_buffer from, Stream::TransferHandler handler) = 0;
  // What made the handshake fail with `error`, in the backend's terms.
  virtual HandshakeFailure failure(const boost::system::error_code& error) = 0;
  // What the handshake showed of the server, after it ended either way; asked only by a trace.
  virtual void describe(PeerReport& into) = 0;
};

// What the connections of one client share, complete from its making on.
class ContextHooks {
 public:
  virtual ~ContextHooks() = default;
  // A connection over `next`, its handshake not started.
  virtual std::unique_ptr<StreamHooks> open_stream(boost::asio::ip::tcp::socket next) = 0;
  virtual std::unique_ptr<StreamHooks> open_stream(Stream next) = 0;
};

// The backend chosen in CMakeLists.txt, with its library and trust set up; fails with the
// backend's description when either cannot be.
Result<std::unique_ptr<ContextHooks>, std::string> make_context_hooks();

// The TLS library in use and its version, as one text ("OpenSSL 3.0.15 3 Sep 2024", "SChannel").
std::string backend_library();

}  // namespace smsotp::gateway::tls

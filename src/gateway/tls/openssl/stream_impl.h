#pragma once
// The TLS stream over either kind of connection below it.

#include <boost/asio/ssl/error.hpp>
#include <boost/asio/ssl/stream.hpp>

#include "gateway/tls/stream.h"

namespace smsotp::gateway::tls {

class Stream::Impl {
 public:
  virtual ~Impl() = default;
  virtual executor_type get_executor() = 0;
  virtual lowest_layer_type& lowest_layer() = 0;
  virtual SSL* handle() = 0;
  virtual void handshake(HandshakeHandler handler) = 0;
  virtual void read(boost::asio::mutable_buffer into, TransferHandler handler) = 0;
  virtual void write(boost::asio::const_buffer from, TransferHandler handler) = 0;
};

}  // namespace smsotp::gateway::tls

#pragma once

#include <boost/asio/ssl/context.hpp>
#include <memory>

#include "gateway/tls/context.h"
#include "gateway/tls/openssl/trust.h"

namespace smsotp::gateway::tls {

struct Context::State {
  // Declared before the context that uses it, so that it goes last.
  std::unique_ptr<Trust> trust;
  boost::asio::ssl::context ssl{boost::asio::ssl::context::tls_client};
};

}  // namespace smsotp::gateway::tls

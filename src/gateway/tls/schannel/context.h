#pragma once
// The SChannel credentials that every connection of a client uses.

#include <memory>
#include <string>

#include "gateway/tls/backend.h"
#include "gateway/tls/schannel/windows_security.h"

namespace smsotp::gateway::tls {

class SchannelContext final : public ContextHooks {
 public:
  static Result<std::unique_ptr<SchannelContext>, std::string> create();

  SchannelContext() = default;
  SchannelContext(const SchannelContext&) = delete;
  SchannelContext& operator=(const SchannelContext&) = delete;
  ~SchannelContext() override { FreeCredentialsHandle(&credentials); }

  // SChannel is part of the system and the credentials are cheap to hold, so create() did it all.
  Result<void, std::string> prepare() override { return {}; }
  std::unique_ptr<StreamHooks> secure(boost::asio::ip::tcp::socket next) override;
  std::unique_ptr<StreamHooks> secure(Stream next) override;

  CredHandle credentials{};
  // The connections call SChannel through the security interface's table of functions, so that
  // a test can put a fake one in its place.
  SecurityFunctionTableW* security = InitSecurityInterfaceW();
};

}  // namespace smsotp::gateway::tls

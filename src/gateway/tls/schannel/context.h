#pragma once
// The SChannel credentials that every connection of a client uses, acquired when the client is
// made.

#include <memory>
#include <string>

#include "gateway/tls/backend.h"
#include "gateway/tls/schannel/windows_security.h"

namespace smsotp::gateway::tls {

class SchannelContext final : public ContextHooks {
 public:
  // Which form of credentials SChannel took.
  enum class Credentials {
    kTls13,  // SCH_CREDENTIALS, TLS 1.0 to 1.3 (Windows 11, Windows Server 2022 and later)
    kTls12,  // SCHANNEL_CRED, TLS 1.0 to 1.2, where the newer form is refused
  };

  // Acquires the client credentials through `security`, the security interface's table of
  // functions (a test puts a fake in its place); fails with a description when SChannel refuses
  // both forms.
  static Result<std::unique_ptr<SchannelContext>, std::string> create(
      SecurityFunctionTableW& security);

  SchannelContext(SecurityFunctionTableW& security, CredHandle credentials, Credentials form);
  SchannelContext(const SchannelContext&) = delete;
  SchannelContext& operator=(const SchannelContext&) = delete;
  ~SchannelContext() override { security.FreeCredentialsHandle(&credentials); }

  std::unique_ptr<StreamHooks> open_stream(boost::asio::ip::tcp::socket next) override;
  std::unique_ptr<StreamHooks> open_stream(Stream next) override;

  // The connections call SChannel through the same table.
  SecurityFunctionTableW& security;
  CredHandle credentials;
  const Credentials form;
  // What a trace says besides the connection's own facts: SSLKEYLOGFILE set, and ignored.
  std::string note;
};

}  // namespace smsotp::gateway::tls

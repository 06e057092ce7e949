// The SChannel connection over either kind of connection below it.
#include <algorithm>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "gateway/tls/schannel/certificate_check.h"
#include "gateway/tls/schannel/context.h"
#include "gateway/tls/schannel/peer_facts.h"
#include "gateway/tls/schannel/record_buffer.h"
#include "platform/os_error.h"

namespace smsotp::gateway::tls {

namespace {

namespace asio = boost::asio;
using asio::awaitable;
using boost::system::error_code;
using Transfer = std::tuple<error_code, std::size_t>;

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
constexpr std::size_t kReceiveSize = 16 * 1024 + 512;  // a whole record with its framing
constexpr unsigned long kRequest = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT |
                                   ISC_REQ_CONFIDENTIALITY | ISC_REQ_EXTENDED_ERROR |
                                   ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                                   ISC_REQ_USE_SUPPLIED_CREDS | ISC_REQ_MANUAL_CRED_VALIDATION;

// A security status as the Windows error code it is: negative for SEC_E and CERT_E codes.
error_code status_error(long status) {
  return {static_cast<int>(status), boost::system::system_category()};
}

std::wstring widen(const std::string& ascii) {
  return {ascii.begin(), ascii.end()};
}

// Runs `operation` on the stream's executor and hands its result to `handler` on the
// handler's own executor.
template <class Result, class Handler>
void complete_on(Stream::executor_type executor, awaitable<Result> operation, Handler handler,
                 Result if_thrown) {
  const auto handler_executor = asio::get_associated_executor(handler, executor);
  asio::co_spawn(
      executor, std::move(operation),
      asio::bind_executor(
          handler_executor, [handler = std::move(handler), if_thrown = std::move(if_thrown)](
                                std::exception_ptr thrown, Result result) mutable {
            std::apply(std::move(handler), thrown ? std::move(if_thrown) : std::move(result));
          }));
}

class SchannelStream final : public StreamHooks {
 public:
  using Next = std::variant<asio::ip::tcp::socket, Stream>;

  SchannelStream(SchannelContext& context, Next next)
      : next_(std::move(next)),
        owner_(context),
        security_(context.security),
        credentials_(&context.credentials) {}
  SchannelStream(const SchannelStream&) = delete;
  SchannelStream& operator=(const SchannelStream&) = delete;
  ~SchannelStream() override {
    if (has_context_) security_.DeleteSecurityContext(&context_);
  }

  Stream::executor_type executor() override {
    return std::visit([](auto& next) -> Stream::executor_type { return next.get_executor(); },
                      next_);
  }
  Stream::lowest_layer_type& lowest_layer() override {
    return std::visit([](auto& next) -> Stream::lowest_layer_type& { return next.lowest_layer(); },
                      next_);
  }

  // An IP literal goes without a target name, so none is sent as server name; the certificate
  // must match it all the same.
  void handshake(const PeerName& peer, HandshakeHandler handler) override {
    server_name_ = widen(peer.host);
    target_ = peer.ip_literal ? std::wstring() : server_name_;
    auto wrapped = [](awaitable<error_code> op) -> awaitable<std::tuple<error_code>> {
      co_return std::tuple<error_code>(co_await std::move(op));
    };
    complete_on(executor(), wrapped(negotiate()), std::move(handler),
                std::tuple<error_code>(asio::error::no_memory));
  }

  void read(asio::mutable_buffer into, Stream::TransferHandler handler) override {
    complete_on(executor(), receive_plain(into), std::move(handler),
                Transfer{asio::error::no_memory, 0});
  }

  void write(asio::const_buffer from, Stream::TransferHandler handler) override {
    complete_on(executor(), send_plain(from), std::move(handler),
                Transfer{asio::error::no_memory, 0});
  }

  // SChannel's status, or the certificate check's: a Windows error code either way.
  HandshakeFailure failure(const error_code& error) override { return error; }
  void describe(PeerReport& into) override {
    into.trust = "the Windows certificate store";
    if (!owner_.note.empty()) into.notes.push_back(owner_.note);
    if (!has_context_) return;
    SecPkgContext_ConnectionInfo connection{};
    if (security_.QueryContextAttributesW(&context_, SECPKG_ATTR_CONNECTION_INFO, &connection) ==
        SEC_E_OK) {
      into.version = protocol_name(connection.dwProtocol);
    }
    SecPkgContext_CipherInfo cipher{};
    if (security_.QueryContextAttributesW(&context_, SECPKG_ATTR_CIPHER_INFO, &cipher) ==
        SEC_E_OK) {
      into.cipher = utf8_of(cipher.szCipherSuite);
    }
    PCCERT_CONTEXT presented = nullptr;
    if (security_.QueryContextAttributesW(&context_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &presented) ==
        SEC_E_OK) {
      describe_certificates(presented, into);
      CertFreeCertificateContext(presented);
    }
    if (verdict_) into.verification = *verdict_ == 0 ? "ok" : platform::os_error_text(*verdict_);
  }

 private:
  awaitable<Transfer> receive_plain(asio::mutable_buffer into) {
    const std::span<char> out(static_cast<char*>(into.data()), into.size());
    for (;;) {
      if (out.empty()) co_return Transfer{};
      if (records_.has_plain()) co_return Transfer{error_code(), records_.read_plain(out)};
      if (closed_) co_return Transfer{asio::error::eof, 0};
      const std::span<char> pending = records_.undecrypted();
      if (!pending.empty()) {
        SecBuffer parts[4] = {
            {static_cast<unsigned long>(pending.size()), SECBUFFER_DATA, pending.data()},
            {0, SECBUFFER_EMPTY, nullptr},
            {0, SECBUFFER_EMPTY, nullptr},
            {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc message{SECBUFFER_VERSION, 4, parts};
        const SECURITY_STATUS status = security_.DecryptMessage(&context_, &message, 0, nullptr);
        if (status == SEC_E_OK || status == SEC_I_RENEGOTIATE || status == SEC_I_CONTEXT_EXPIRED) {
          std::span<const char> plain;
          std::size_t extra = 0;
          for (const SecBuffer& part : parts) {
            if (part.BufferType == SECBUFFER_DATA) {
              plain = {static_cast<const char*>(part.pvBuffer), part.cbBuffer};
            } else if (part.BufferType == SECBUFFER_EXTRA) {
              extra = part.cbBuffer;
            }
          }
          records_.decrypted(plain, extra);
          // The peer's close_notify: what was decrypted before it is still handed out.
          if (status == SEC_I_CONTEXT_EXPIRED) closed_ = true;
          // A TLS 1.2 server asking to renegotiate, or a TLS 1.3 server's messages after the
          // handshake (session tickets, a key update), which SChannel reports alike: the
          // handshake calls take the bytes that follow, and may have an answer to send.
          if (status == SEC_I_RENEGOTIATE) {
            if (const error_code failed = co_await negotiate()) co_return Transfer{failed, 0};
          }
          continue;
        }
        if (status != SEC_E_INCOMPLETE_MESSAGE) co_return Transfer{status_error(status), 0};
      }
      // A peer that closes without close_notify has closed all the same; the reader judges from
      // what it got whether anything is missing.
      if (const error_code failed = co_await receive()) co_return Transfer{failed, 0};
    }
  }

  awaitable<Transfer> send_plain(asio::const_buffer from) {
    const std::size_t n = std::min<std::size_t>(from.size(), sizes_.cbMaximumMessage);
    if (n == 0) co_return Transfer{};
    std::vector<char> record(sizes_.cbHeader + n + sizes_.cbTrailer);
    char* const header = record.data();
    char* const data = header + sizes_.cbHeader;
    char* const trailer = data + n;
    std::memcpy(data, from.data(), n);
    SecBuffer parts[4] = {{sizes_.cbHeader, SECBUFFER_STREAM_HEADER, header},
                          {static_cast<unsigned long>(n), SECBUFFER_DATA, data},
                          {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, trailer},
                          {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc message{SECBUFFER_VERSION, 4, parts};
    const SECURITY_STATUS status = security_.EncryptMessage(&context_, 0, &message, 0);
    if (status != SEC_E_OK) co_return Transfer{status_error(status), 0};
    const std::size_t size = parts[0].cbBuffer + parts[1].cbBuffer + parts[2].cbBuffer;
    if (const error_code failed = co_await send({record.data(), size})) {
      co_return Transfer{failed, 0};
    }
    co_return Transfer{error_code(), n};
  }

  // The handshake (or a renegotiation the server asked for, or a TLS 1.3 message after the
  // handshake), then the check of the server's certificate, which SChannel leaves to the
  // program. Either way the client speaks first: a server that asks to renegotiate waits for the
  // new ClientHello, which SChannel makes from what the record buffer holds (often nothing); a
  // session ticket or key update is in that buffer already.
  awaitable<error_code> negotiate() {
    bool wait_for_peer = false;
    for (;;) {
      if (wait_for_peer) {
        if (const error_code failed = co_await receive()) co_return failed;
      }
      std::string token;
      const SECURITY_STATUS status = step(token);
      if (!token.empty()) {
        const error_code failed = co_await send(token);
        // An alert that goes with a failure is sent as a courtesy; the failure is what counts.
        if (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED) {
          if (failed) co_return failed;
        }
      }
      if (status == SEC_E_OK) break;
      if (status == SEC_E_INCOMPLETE_MESSAGE) {
        wait_for_peer = true;
      } else if (status == SEC_I_CONTINUE_NEEDED) {
        // What the peer sent may already hold its next message.
        wait_for_peer = records_.undecrypted().empty();
      } else {
        co_return status_error(status);
      }
    }
    const SECURITY_STATUS status =
        security_.QueryContextAttributesW(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_);
    if (status != SEC_E_OK) co_return status_error(status);
    const auto checked = check_server_certificate(security_, context_, server_name_);
    verdict_ = checked ? 0 : checked.error();
    co_return checked ? error_code() : status_error(checked.error());
  }

  // One call of the handshake; the token to send goes into `token`.
  SECURITY_STATUS step(std::string& token) {
    SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
    SecBufferDesc out_desc{SECBUFFER_VERSION, 1, &out};
    unsigned long attributes = 0;
    wchar_t* const target = target_.empty() ? nullptr : target_.data();
    SECURITY_STATUS status;
    if (!has_context_) {
      status = security_.InitializeSecurityContextW(credentials_, nullptr, target, kRequest, 0, 0,
                                                    nullptr, 0, &context_, &out_desc, &attributes,
                                                    nullptr);
      has_context_ = status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED;
    } else {
      const std::span<char> pending = records_.undecrypted();
      SecBuffer in[2] = {
          {static_cast<unsigned long>(pending.size()), SECBUFFER_TOKEN, pending.data()},
          {0, SECBUFFER_EMPTY, nullptr}};
      SecBufferDesc in_desc{SECBUFFER_VERSION, 2, in};
      status = security_.InitializeSecurityContextW(credentials_, &context_, target, kRequest, 0, 0,
                                                    &in_desc, 0, &context_, &out_desc, &attributes,
                                                    nullptr);
      if (status != SEC_E_INCOMPLETE_MESSAGE) {
        records_.consumed_all_but(in[1].BufferType == SECBUFFER_EXTRA ? in[1].cbBuffer : 0);
      }
    }
    if (out.pvBuffer) {
      token.assign(static_cast<const char*>(out.pvBuffer), out.cbBuffer);
      security_.FreeContextBuffer(out.pvBuffer);
    }
    return status;
  }

  awaitable<error_code> receive() {
    const std::span<char> room = records_.prepare(kReceiveSize);
    auto [failed, n] = co_await std::visit(
        [&](auto& next) {
          return next.async_read_some(asio::buffer(room.data(), room.size()), kTuple);
        },
        next_);
    records_.commit(n);
    co_return n > 0 ? error_code() : failed;
  }

  awaitable<error_code> send(std::string_view bytes) {
    auto [failed, n] = co_await std::visit(
        [&](auto& next) { return asio::async_write(next, asio::buffer(bytes), kTuple); }, next_);
    co_return failed;
  }

  Next next_;
  const SchannelContext& owner_;
  const SecurityFunctionTableW& security_;
  CredHandle* credentials_;
  CtxtHandle context_{};
  bool has_context_ = false;
  bool closed_ = false;
  SecPkgContext_StreamSizes sizes_{};
  std::wstring target_;
  std::wstring server_name_;
  std::optional<std::int32_t> verdict_;  // the certificate check's status, 0 when it passed
  RecordBuffer records_;
};

}  // namespace

std::unique_ptr<StreamHooks> SchannelContext::open_stream(asio::ip::tcp::socket next) {
  return std::make_unique<SchannelStream>(*this, std::move(next));
}

std::unique_ptr<StreamHooks> SchannelContext::open_stream(Stream next) {
  return std::make_unique<SchannelStream>(*this, std::move(next));
}

}  // namespace smsotp::gateway::tls

#include "fake_security.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace smsotp::gateway::tls {

namespace {

FakeSecurity* current = nullptr;

// The whole line at the start of `buffer`, without its line feed; nothing when it is incomplete.
std::optional<std::string_view> first_line(const SecBuffer& buffer) {
  const std::string_view text(static_cast<const char*>(buffer.pvBuffer), buffer.cbBuffer);
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  return text.substr(0, end);
}

void give_token(SecBufferDesc* output, std::string_view token) {
  SecBuffer& out = output->pBuffers[0];
  out.pvBuffer = new char[token.size()];
  out.cbBuffer = static_cast<unsigned long>(token.size());
  std::memcpy(out.pvBuffer, token.data(), token.size());
}

// Marks the bytes of the input after the first `used` as not consumed.
void leave_extra(SecBufferDesc* input, std::size_t used) {
  const unsigned long extra = input->pBuffers[0].cbBuffer - static_cast<unsigned long>(used);
  if (extra > 0) input->pBuffers[1] = {extra, SECBUFFER_EXTRA, nullptr};
}

}  // namespace

struct FakeCalls {
  static SECURITY_STATUS SEC_ENTRY initialize(PCredHandle, PCtxtHandle context, SEC_WCHAR*, ULONG,
                                              ULONG, ULONG, PSecBufferDesc input, ULONG,
                                              PCtxtHandle new_context, PSecBufferDesc output,
                                              ULONG* attributes, PTimeStamp) {
    *attributes = 0;
    if (context == nullptr) {
      *new_context = {1, 1};
      give_token(output, "hello\n");
      return SEC_I_CONTINUE_NEEDED;
    }
    if (current->post_handshake_due_) {
      current->post_handshake_due_ = false;
      const auto line = first_line(input->pBuffers[0]);
      if (!line) return SEC_E_INCOMPLETE_MESSAGE;
      if (*line == "key update") give_token(output, "key update\n");
      leave_extra(input, line->size() + 1);
      return SEC_E_OK;
    }
    if (current->hello_due_) {
      current->hello_due_ = false;
      give_token(output, "hello\n");
      leave_extra(input, 0);
      return SEC_I_CONTINUE_NEEDED;
    }
    const auto line = first_line(input->pBuffers[0]);
    if (!line) return SEC_E_INCOMPLETE_MESSAGE;
    if (*line != "welcome") return SEC_E_ILLEGAL_MESSAGE;
    leave_extra(input, line->size() + 1);
    ++current->handshakes_;
    return SEC_E_OK;
  }

  // In place, as SChannel does: the header and trailer stay around the plaintext.
  static SECURITY_STATUS SEC_ENTRY decrypt(PCtxtHandle, PSecBufferDesc message, ULONG, ULONG*) {
    SecBuffer* const parts = message->pBuffers;
    char* const bytes = static_cast<char*>(parts[0].pvBuffer);
    const unsigned long size = parts[0].cbBuffer;
    const auto line = first_line(parts[0]);
    if (!line) return SEC_E_INCOMPLETE_MESSAGE;
    const auto end = static_cast<unsigned long>(line->size());
    const unsigned long header = line->starts_with("data ") ? 5 : end;
    parts[0] = {header, SECBUFFER_STREAM_HEADER, bytes};
    parts[1] = {end - header, SECBUFFER_DATA, bytes + header};
    parts[2] = {1, SECBUFFER_STREAM_TRAILER, bytes + end};
    if (size > end + 1) parts[3] = {size - end - 1, SECBUFFER_EXTRA, bytes + end + 1};
    if (*line == "hello request") {
      current->hello_due_ = true;
      return SEC_I_RENEGOTIATE;
    }
    if (*line == "ticket" || *line == "key update") {
      parts[0] = {0, SECBUFFER_STREAM_HEADER, bytes};
      parts[1] = {0, SECBUFFER_DATA, bytes};
      parts[2] = {0, SECBUFFER_STREAM_TRAILER, bytes};
      parts[3] = {size, SECBUFFER_EXTRA, bytes};
      current->post_handshake_due_ = true;
      return SEC_I_RENEGOTIATE;
    }
    return header == 5 ? SEC_E_OK : SEC_E_DECRYPT_FAILURE;
  }

  static SECURITY_STATUS SEC_ENTRY encrypt(PCtxtHandle, ULONG, PSecBufferDesc message, ULONG) {
    std::memcpy(message->pBuffers[0].pvBuffer, "data ", 5);
    *static_cast<char*>(message->pBuffers[2].pvBuffer) = '\n';
    return SEC_E_OK;
  }

  static SECURITY_STATUS SEC_ENTRY query(PCtxtHandle, ULONG attribute, void* buffer) {
    if (attribute == SECPKG_ATTR_STREAM_SIZES) {
      *static_cast<SecPkgContext_StreamSizes*>(buffer) = {5, 1, 16 * 1024, 4, 1};
      return SEC_E_OK;
    }
    if (attribute == SECPKG_ATTR_CONNECTION_INFO && current->handshakes_ > 0) {
      auto& info = *static_cast<SecPkgContext_ConnectionInfo*>(buffer);
      info = {};
      info.dwProtocol = current->tls13_ ? SP_PROT_TLS1_3_CLIENT : SP_PROT_TLS1_2_CLIENT;
      return SEC_E_OK;
    }
    if (attribute == SECPKG_ATTR_CIPHER_INFO && current->handshakes_ > 0) {
      auto& info = *static_cast<SecPkgContext_CipherInfo*>(buffer);
      info = {};
      const std::wstring_view name =
          current->tls13_ ? L"TLS_AES_128_GCM_SHA256" : L"TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256";
      std::copy(name.begin(), name.end(), info.szCipherSuite);
      return SEC_E_OK;
    }
    if (attribute == SECPKG_ATTR_REMOTE_CERT_CONTEXT && !current->certificates_.empty() &&
        current->handshakes_ > 0) {
      const std::size_t last = current->certificates_.size() - 1;
      *static_cast<PCCERT_CONTEXT*>(buffer) = CertDuplicateCertificateContext(
          current->certificates_[std::min(current->handshakes_ - 1, last)]);
      return SEC_E_OK;
    }
    return SEC_E_UNSUPPORTED_FUNCTION;
  }

  static SECURITY_STATUS SEC_ENTRY free_buffer(void* buffer) {
    delete[] static_cast<char*>(buffer);
    return SEC_E_OK;
  }

  static SECURITY_STATUS SEC_ENTRY delete_context(PCtxtHandle) { return SEC_E_OK; }

  static SECURITY_STATUS SEC_ENTRY acquire(SEC_WCHAR*, SEC_WCHAR*, ULONG, void*, void* wanted,
                                           SEC_GET_KEY_FN, void*, PCredHandle handle, PTimeStamp) {
    const DWORD version = *static_cast<const DWORD*>(wanted);
    const bool newer = version == SCH_CREDENTIALS_VERSION;
    DWORD enabled = 0;
    if (newer) {
      const auto& credentials = *static_cast<const SCH_CREDENTIALS*>(wanted);
      enabled = credentials.cTlsParameters == 1
                    ? ~credentials.pTlsParameters[0].grbitDisabledProtocols
                    : 0;
    } else {
      enabled = static_cast<const SCHANNEL_CRED*>(wanted)->grbitEnabledProtocols;
    }
    std::string request = newer ? "new" : "old";
    for (const auto& [flag, name] : {std::pair{SP_PROT_TLS1_0_CLIENT, " 1.0"},
                                     {SP_PROT_TLS1_1_CLIENT, " 1.1"},
                                     {SP_PROT_TLS1_2_CLIENT, " 1.2"},
                                     {SP_PROT_TLS1_3_CLIENT, " 1.3"}}) {
      if (enabled & flag) request += name;
    }
    current->credential_requests_.push_back(request);
    const bool granted = current->accepts_ == FakeSecurity::Accepts::kBoth ||
                         (current->accepts_ == FakeSecurity::Accepts::kOlderFormOnly && !newer);
    if (!granted) return SEC_E_ALGORITHM_MISMATCH;
    current->tls13_ = newer;
    *handle = {2, 2};
    return SEC_E_OK;
  }

  static SECURITY_STATUS SEC_ENTRY free_credentials(PCredHandle) { return SEC_E_OK; }
};

FakeSecurity::FakeSecurity(std::vector<PCCERT_CONTEXT> certificates, Accepts accepts)
    : certificates_(std::move(certificates)), accepts_(accepts) {
  table_.dwVersion = SECURITY_SUPPORT_PROVIDER_INTERFACE_VERSION;
  table_.InitializeSecurityContextW = FakeCalls::initialize;
  table_.DecryptMessage = FakeCalls::decrypt;
  table_.EncryptMessage = FakeCalls::encrypt;
  table_.QueryContextAttributesW = FakeCalls::query;
  table_.FreeContextBuffer = FakeCalls::free_buffer;
  table_.DeleteSecurityContext = FakeCalls::delete_context;
  table_.AcquireCredentialsHandleW = FakeCalls::acquire;
  table_.FreeCredentialsHandle = FakeCalls::free_credentials;
  current = this;
}

FakeSecurity::~FakeSecurity() {
  current = nullptr;
  for (PCCERT_CONTEXT certificate : certificates_) CertFreeCertificateContext(certificate);
}

}  // namespace smsotp::gateway::tls

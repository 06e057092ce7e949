#include "fake_security.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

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
    if (attribute == SECPKG_ATTR_REMOTE_CERT_CONTEXT && !current->certificates_.empty()) {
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
};

FakeSecurity::FakeSecurity(std::vector<PCCERT_CONTEXT> certificates)
    : certificates_(std::move(certificates)) {
  table_.dwVersion = SECURITY_SUPPORT_PROVIDER_INTERFACE_VERSION;
  table_.InitializeSecurityContextW = FakeCalls::initialize;
  table_.DecryptMessage = FakeCalls::decrypt;
  table_.EncryptMessage = FakeCalls::encrypt;
  table_.QueryContextAttributesW = FakeCalls::query;
  table_.FreeContextBuffer = FakeCalls::free_buffer;
  table_.DeleteSecurityContext = FakeCalls::delete_context;
  current = this;
}

FakeSecurity::~FakeSecurity() {
  current = nullptr;
  for (PCCERT_CONTEXT certificate : certificates_) CertFreeCertificateContext(certificate);
}

}  // namespace smsotp::gateway::tls

/*
 * Turns what Windows knows about a connection's peer into the plain text of a report.
 * describe_certificates is the entry point for certificates: it converts the server's certificate
 * and then the others in its store, each through facts_of. The helpers return empty text or an
 * empty list when the system cannot decode a part, so a damaged field leaves a gap in the report
 * and does not fail the connection. Wide strings pass through utf8_of.
 */
#include "gateway/tls/schannel/peer_facts.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/utf16.h"
#include "gateway/tls/certificate_text.h"

namespace smsotp::gateway::tls {

namespace {

struct LocalFreer {
  void operator()(void* memory) const { LocalFree(memory); }
};

// Most specific part first, "CN=localhost, O=Example", as the system writes names.
std::string one_line(CERT_NAME_BLOB& name) {
  constexpr DWORD kForm = CERT_X500_NAME_STR | CERT_NAME_STR_NO_QUOTING_FLAG;
  // The first call only measures. The size counts the terminating null, so 1 means an empty name.
  const DWORD size = CertNameToStrW(X509_ASN_ENCODING, &name, kForm, nullptr, 0);
  if (size <= 1) return {};
  std::wstring text(size, L'\0');
  CertNameToStrW(X509_ASN_ENCODING, &name, kForm, text.data(), size);
  // Drops the terminating null that the system wrote, which would otherwise end up in the UTF-8
  // text.
  text.resize(size - 1);
  return utf8_of(text);
}

// Entries of kinds other than DNS, IP address, URL and e-mail are left out of the list.
std::vector<std::string> alt_names(const CERT_INFO& info) {
  std::vector<std::string> names;
  // Points into `info`, so it is not freed.
  const CERT_EXTENSION* extension =
      CertFindExtension(szOID_SUBJECT_ALT_NAME2, info.cExtension, info.rgExtension);
  if (!extension) return names;
  CERT_ALT_NAME_INFO* decoded = nullptr;
  DWORD size = 0;
  if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData,
                           extension->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &decoded,
                           &size)) {
    return names;
  }
  // CRYPT_DECODE_ALLOC_FLAG makes the system allocate the result, to be released with LocalFree.
  // The entries' strings lie in the same block, so they are copied out while `owned` lives.
  const std::unique_ptr<void, LocalFreer> owned(decoded);
  for (DWORD i = 0; i < decoded->cAltEntry; ++i) {
    const CERT_ALT_NAME_ENTRY& entry = decoded->rgAltEntry[i];
    if (entry.dwAltNameChoice == CERT_ALT_NAME_DNS_NAME) {
      names.push_back("DNS:" + utf8_of(entry.pwszDNSName));
    } else if (entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS) {
      names.push_back(ip_name_text({entry.IPAddress.pbData, entry.IPAddress.cbData}));
    } else if (entry.dwAltNameChoice == CERT_ALT_NAME_URL) {
      names.push_back("URI:" + utf8_of(entry.pwszURL));
    } else if (entry.dwAltNameChoice == CERT_ALT_NAME_RFC822_NAME) {
      names.push_back("email:" + utf8_of(entry.pwszRfc822Name));
    }
  }
  return names;
}

std::string time_text(const FILETIME& time) {
  SYSTEMTIME parts{};
  if (!FileTimeToSystemTime(&time, &parts)) return {};
  return utc_text(
      {parts.wYear, parts.wMonth, parts.wDay, parts.wHour, parts.wMinute, parts.wSecond});
}

CertificateFacts facts_of(PCCERT_CONTEXT certificate) {
  CERT_INFO& info = *certificate->pCertInfo;
  return {one_line(info.Subject), one_line(info.Issuer), alt_names(info), time_text(info.NotBefore),
          time_text(info.NotAfter)};
}

// Hashes the whole encoded certificate, which is what fingerprints shown by other tools cover too.
std::string sha256_of(PCCERT_CONTEXT certificate) {
  std::array<std::uint8_t, 32> digest{};
  DWORD size = digest.size();
  if (!CryptHashCertificate2(L"SHA256", 0, nullptr, certificate->pbCertEncoded,
                             certificate->cbCertEncoded, digest.data(), &size)) {
    return {};
  }
  return fingerprint_text({digest.data(), size});
}

}  // namespace

// Each SP_PROT constant here combines the client and the server bit, so a flag for either side
// matches. With several versions set, the newest is named.
std::string protocol_name(DWORD protocol) {
  const struct {
    DWORD flags;
    const char* name;
  } names[] = {
      {SP_PROT_TLS1_3, "TLSv1.3"}, {SP_PROT_TLS1_2, "TLSv1.2"}, {SP_PROT_TLS1_1, "TLSv1.1"},
      {SP_PROT_TLS1_0, "TLSv1"},   {SP_PROT_SSL3, "SSLv3"},
  };
  for (const auto& name : names) {
    if (protocol & name.flags) return name.name;
  }
  return {};
}

void describe_certificates(PCCERT_CONTEXT server, PeerReport& into) {
  into.chain.push_back(facts_of(server));
  into.leaf_sha256 = sha256_of(server);
  PCCERT_CONTEXT other = nullptr;
  // Each call frees the certificate passed in as the previous one, so `other` needs no release
  // when the loop runs to its end.
  while ((other = CertEnumCertificatesInStore(server->hCertStore, other)) != nullptr) {
    // The store can hold the server's own certificate as well, which is already first in the
    // chain.
    if (!CertCompareCertificate(X509_ASN_ENCODING, server->pCertInfo, other->pCertInfo)) {
      into.chain.push_back(facts_of(other));
    }
  }
}

std::string utf8_of(std::wstring_view wide) {
  // The cast below is valid only where wchar_t is 16 bits wide, as on Windows.
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  return utf16::to_utf8({reinterpret_cast<const char16_t*>(wide.data()), wide.size()},
                        utf16::Unpaired::kKeep);
}

}  // namespace smsotp::gateway::tls

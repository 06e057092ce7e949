/*
 * Turns what an OpenSSL connection holds about its server into the plain text of a PeerReport.
 * describe_peer() takes the agreed suite, passes each certificate of the chain to facts_of(), and
 * finishes with the first certificate's fingerprint and the verdict. A name, time or digest that
 * cannot be converted becomes an empty string, so one odd field does not lose the rest. The
 * certificates are borrowed from the connection; the memory BIO and the decoded alternative names
 * are owned here and freed.
 */
#include "gateway/tls/openssl/peer_facts.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <array>
#include <memory>
#include <string_view>

#include "gateway/tls/certificate_text.h"

namespace smsotp::gateway::tls {

namespace {

struct FreeBio {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct FreeNames {
  void operator()(GENERAL_NAMES* names) const { GENERAL_NAMES_free(names); }
};

// Most specific part first, "CN=localhost, O=Example", with UTF-8 kept as it is.
std::string one_line(const X509_NAME* name) {
  const std::unique_ptr<BIO, FreeBio> out(BIO_new(BIO_s_mem()));
  if (!out) return {};
  // Control characters are escaped, so a line break inside a name cannot split the line;
  // ASN1_STRFLGS_ESC_MSB is left out, which is what leaves UTF-8 bytes unescaped.
  constexpr unsigned long kFlags = XN_FLAG_SEP_CPLUS_SPC | XN_FLAG_DN_REV | XN_FLAG_FN_SN |
                                   ASN1_STRFLGS_ESC_2253 | ASN1_STRFLGS_ESC_CTRL |
                                   ASN1_STRFLGS_UTF8_CONVERT | ASN1_STRFLGS_DUMP_UNKNOWN |
                                   ASN1_STRFLGS_DUMP_DER;
  if (X509_NAME_print_ex(out.get(), name, 0, kFlags) < 0) return {};
  char* text = nullptr;
  const long size = BIO_get_mem_data(out.get(), &text);
  // The text lies in the BIO's buffer without a terminating null, so it is copied by size before
  // `out` frees it.
  return {text, static_cast<std::size_t>(size)};
}

std::string_view text_of(const ASN1_IA5STRING* text) {
  return {reinterpret_cast<const char*>(ASN1_STRING_get0_data(text)),
          static_cast<std::size_t>(ASN1_STRING_length(text))};
}

std::vector<std::string> alt_names(const X509* certificate) {
  std::vector<std::string> names;
  const std::unique_ptr<GENERAL_NAMES, FreeNames> all(static_cast<GENERAL_NAMES*>(
      X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr)));
  // Null covers both a certificate without the extension and one whose extension cannot be
  // decoded.
  if (!all) return names;
  for (int i = 0; i < sk_GENERAL_NAME_num(all.get()); ++i) {
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(all.get(), i);
    if (name->type == GEN_DNS) {
      names.push_back("DNS:" + std::string(text_of(name->d.dNSName)));
    } else if (name->type == GEN_IPADD) {
      names.push_back(
          ip_name_text({ASN1_STRING_get0_data(name->d.iPAddress),
                        static_cast<std::size_t>(ASN1_STRING_length(name->d.iPAddress))}));
    } else if (name->type == GEN_URI) {
      names.push_back("URI:" + std::string(text_of(name->d.uniformResourceIdentifier)));
    } else if (name->type == GEN_EMAIL) {
      names.push_back("email:" + std::string(text_of(name->d.rfc822Name)));
    }
  }
  return names;
}

std::string time_text(const ASN1_TIME* time) {
  struct tm parts {};
  // The null check comes first because ASN1_TIME_to_tm() takes null to mean the current time.
  if (!time || ASN1_TIME_to_tm(time, &parts) != 1) return {};
  // struct tm counts years from 1900 and months from 0: 126 and 11 become 2026 and 12.
  return utc_text({parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                   parts.tm_min, parts.tm_sec});
}

CertificateFacts facts_of(const X509* certificate) {
  // The order is that of CertificateFacts' fields; swapping two strings would still compile.
  return {one_line(X509_get_subject_name(certificate)), one_line(X509_get_issuer_name(certificate)),
          alt_names(certificate), time_text(X509_get0_notBefore(certificate)),
          time_text(X509_get0_notAfter(certificate))};
}

std::string sha256_of(const X509* certificate) {
  std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (!X509_digest(certificate, EVP_sha256(), digest.data(), &size)) return {};
  return fingerprint_text({digest.data(), size});
}

}  // namespace

void describe_peer(const ssl_st* connection, PeerReport& into) {
  // The suite is known from the server's hello on; before it, the version is only the client's
  // offer.
  if (const SSL_CIPHER* cipher = SSL_get_current_cipher(connection)) {
    into.version = SSL_get_version(connection);
    into.cipher = SSL_CIPHER_standard_name(cipher);
  }
  const STACK_OF(X509)* chain = SSL_get_peer_cert_chain(connection);
  const int count = chain ? sk_X509_num(chain) : 0;
  for (int i = 0; i < count; ++i) into.chain.push_back(facts_of(sk_X509_value(chain, i)));
  // With no certificate received, OpenSSL's verify result is X509_V_OK, which would be reported as
  // "ok"; returning here leaves the verdict unset.
  if (count == 0) return;
  into.leaf_sha256 = sha256_of(sk_X509_value(chain, 0));
  const long verdict = SSL_get_verify_result(connection);
  into.verification = verdict == X509_V_OK ? "ok" : X509_verify_cert_error_string(verdict);
}

}  // namespace smsotp::gateway::tls

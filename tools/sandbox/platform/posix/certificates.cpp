/*
 * Builds a P-256 CA and a server certificate signed by it, all in memory, and returns both as PEM
 * text together with the server's key. generate() runs the steps in the order the signatures need:
 * both keys, the self-signed CA, the server certificate, then the PEM. Steps report failure
 * through Result, so the first one to fail ends the run, and the unique_ptr owners free whatever
 * OpenSSL objects exist by then. The CA's key is never turned into PEM, so it ends with
 * generate().
 */
#include "tools/sandbox/platform/posix/certificates.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <utility>
#include <vector>

namespace smsotp::sandbox {

namespace {

// The free function is a template argument, so the deleter carries no state. BIO_free returns an
// int, unlike the others, and the wrapper drops it.
template <auto Free>
struct Deleter {
  template <class T>
  void operator()(T* p) const {
    Free(p);
  }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO_free>>;
using Bignum = std::unique_ptr<BIGNUM, Deleter<BN_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;

// Counted from the moment of creation, not from the backdated start, so the whole validity spans
// 30 days and one hour.
constexpr long kValiditySeconds = 30L * 24 * 60 * 60;
// Clocks of client and sandbox may disagree a little.
constexpr long kBackdateSeconds = 60L * 60;

// A type of its own, because to_pem's value is a string as well and the two must stay apart in a
// Result.
struct OpenSslError {
  std::string text;
};

// Reports the oldest entry in OpenSSL's error queue and empties the rest, so that a later failure
// cannot pick up a stale one. With an empty queue the text reads "signing: unknown error".
OpenSslError last_error(const char* step) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  char buffer[256] = "unknown error";
  if (code != 0) ERR_error_string_n(code, buffer, sizeof buffer);
  return {std::string(step) + ": " + buffer};
}

Result<Key, OpenSslError> new_key() {
  Key key(EVP_EC_gen("P-256"));
  if (!key) return failure(last_error("generating a key"));
  return key;
}

// The context gives the value strings their meaning: "hash" is computed from the subject's public
// key, and "keyid:always" copies the issuer's key identifier. The subject's key must therefore be
// set beforehand, and the CA needs its own identifier before it signs. X509_add_ext stores a copy,
// so the local extension is freed here.
bool add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  const Extension extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
  return extension && X509_add_ext(cert, extension.get(), -1) == 1;
}

bool set_random_serial(X509* cert) {
  const Bignum serial(BN_new());
  // 127 bits leave the top bit of 16 bytes clear, so the number stays positive and well within the
  // 20 bytes X.509 allows.
  return serial && BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
         BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert)) != nullptr;
}

bool set_common_name(X509_NAME* name, const char* common_name) {
  return X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                    reinterpret_cast<const unsigned char*>(common_name), -1, -1,
                                    0) == 1;
}

struct Extensions {
  std::vector<std::pair<int, const char*>> list;
};

// Signs `subject_key`'s certificate with `issuer_key`; a null issuer makes it self-signed.
Result<Cert, OpenSslError> make_certificate(const char* common_name, EVP_PKEY* subject_key,
                                            X509* issuer, EVP_PKEY* issuer_key,
                                            const Extensions& extensions) {
  Cert cert(X509_new());
  if (!cert) return failure(last_error("creating a certificate"));
  X509* const self = cert.get();
  // A self-signed certificate reads its issuer name from its own subject name, which is why the
  // subject is filled in before the issuer below.
  X509* const signer = issuer != nullptr ? issuer : self;
  // Both times are offsets from now: a certificate made at 12:00 is valid from 11:00.
  const bool built = X509_set_version(self, X509_VERSION_3) == 1 && set_random_serial(self) &&
                     X509_gmtime_adj(X509_getm_notBefore(self), -kBackdateSeconds) != nullptr &&
                     X509_gmtime_adj(X509_getm_notAfter(self), kValiditySeconds) != nullptr &&
                     set_common_name(X509_get_subject_name(self), common_name) &&
                     X509_set_issuer_name(self, X509_get_subject_name(signer)) == 1 &&
                     X509_set_pubkey(self, subject_key) == 1;
  if (!built) return failure(last_error("filling a certificate"));
  for (const auto& [nid, value] : extensions.list) {
    if (!add_extension(self, signer, nid, value)) return failure(last_error("adding an extension"));
  }
  // Signing comes last because the signature covers all the fields and extensions. X509_sign
  // returns the signature's size, so only 0 means failure.
  if (X509_sign(self, issuer_key, EVP_sha256()) == 0) return failure(last_error("signing"));
  return cert;
}

template <class Write>
Result<std::string, OpenSslError> to_pem(Write write) {
  const Bio bio(BIO_new(BIO_s_mem()));
  if (!bio || write(bio.get()) != 1) return failure(last_error("writing PEM"));
  char* data = nullptr;
  // `data` points into the BIO's own buffer, so the bytes are copied out before the BIO is freed
  // on return.
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

Result<Certificates, OpenSslError> generate() {
  auto ca_key = new_key();
  if (!ca_key) return failure(ca_key.error());
  auto server_key = new_key();
  if (!server_key) return failure(server_key.error());
  // With pathlen:0 this CA may sign server certificates but no further CA.
  auto ca = make_certificate("smsotp-sandbox CA", ca_key->get(), nullptr, ca_key->get(),
                             {{{NID_basic_constraints, "critical,CA:TRUE,pathlen:0"},
                               {NID_key_usage, "critical,keyCertSign,cRLSign"},
                               {NID_subject_key_identifier, "hash"}}});
  if (!ca) return failure(ca.error());
  // Clients match the host against the alternative names, and an address matches only an IP entry,
  // so both loopback addresses are listed beside the DNS name.
  auto server = make_certificate("localhost", server_key->get(), ca->get(), ca_key->get(),
                                 {{{NID_basic_constraints, "critical,CA:FALSE"},
                                   {NID_key_usage, "critical,digitalSignature"},
                                   {NID_ext_key_usage, "serverAuth"},
                                   {NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1"},
                                   {NID_subject_key_identifier, "hash"},
                                   {NID_authority_key_identifier, "keyid:always"}}});
  if (!server) return failure(server.error());

  auto ca_pem = to_pem([&](BIO* bio) { return PEM_write_bio_X509(bio, ca->get()); });
  auto server_pem = to_pem([&](BIO* bio) { return PEM_write_bio_X509(bio, server->get()); });
  auto key_pem = to_pem([&](BIO* bio) {
    // No cipher and no password: the key is plain PEM, which the TLS context can load without a
    // password callback.
    return PEM_write_bio_PrivateKey(bio, server_key->get(), nullptr, nullptr, 0, nullptr, nullptr);
  });
  if (!ca_pem) return failure(ca_pem.error());
  if (!server_pem) return failure(server_pem.error());
  if (!key_pem) return failure(key_pem.error());
  return Certificates{std::move(*ca_pem), std::move(*server_pem), std::move(*key_pem)};
}

}  // namespace

Result<Certificates, std::string> generate_certificates() {
  auto generated = generate();
  if (!generated) return failure(std::move(generated.error().text));
  return std::move(*generated);
}

}  // namespace smsotp::sandbox

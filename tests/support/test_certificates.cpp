/*
 * Makes X.509 certificates in memory with OpenSSL and hands them out as PEM text. The CA is
 * self-signed and kept as PEM alone; issuing parses that text back into OpenSSL objects, builds a
 * certificate around a fresh key, adds its extensions and signs it last. Steps that go through
 * check() throw std::runtime_error when they fail.
 */
#include "support/test_certificates.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace smsotp::testing {

namespace {

// Taking the free function as a template argument keeps the deleter stateless. The aliases below
// then release their OpenSSL object on each way out, including a throw from check().
template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

std::string bio_text(BIO* bio) {
  char* data = nullptr;
  // This yields a pointer into the BIO's own buffer, so the text is copied out before the caller's
  // BIO is freed.
  const long size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(size));
}

std::string key_pem(EVP_PKEY* key) {
  Bio bio(BIO_new(BIO_s_mem()));
  // With no cipher and no passphrase the key is written unencrypted, so read_key can load it
  // without a prompt.
  check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr), "key");
  return bio_text(bio.get());
}

std::string cert_pem(X509* cert) {
  Bio bio(BIO_new(BIO_s_mem()));
  check(PEM_write_bio_X509(bio.get(), cert), "cert");
  return bio_text(bio.get());
}

Key read_key(const std::string& pem) {
  // The BIO reads straight from the string without copying it, so the string has to outlive it.
  Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  check(key != nullptr, "read key");
  return key;
}

Cert read_cert(const std::string& pem) {
  Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  Cert cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  check(cert != nullptr, "read cert");
  return cert;
}

void add_extension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Subject and issuer are given because values such as "hash" and "keyid:always" are computed
  // from them; the subject's public key must already be set.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  check(ext != nullptr, "extension");
  // The certificate takes a copy, appended at the end (-1), so this one is still ours to free.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// Returns the certificate unsigned: callers add extensions first, because the signature covers
// them.
Cert make_cert(EVP_PKEY* key, const std::string& common_name, X509* issuer,
               std::chrono::hours not_before, std::chrono::hours not_after) {
  Cert cert(X509_new());
  // The field counts from zero, so 2 means version 3, the one that allows extensions.
  X509_set_version(cert.get(), 2);
  BIGNUM* serial = BN_new();
  BN_rand(serial, 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
  BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert.get()));
  BN_free(serial);
  // The offsets are seconds from now: -1 hour becomes -3600, an hour ago.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), not_before.count() * 3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), not_after.count() * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1,
                             0);
  // With no issuer the certificate names itself, which is why its subject is filled in first.
  X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
  return cert;
}

}  // namespace

TestCa::TestCa(const std::string& name) {
  Key key(EVP_EC_gen("P-256"));
  check(key != nullptr, "CA key");
  Cert cert =
      make_cert(key.get(), name, nullptr, std::chrono::hours(-1), std::chrono::hours(24 * 30));
  add_extension(cert.get(), cert.get(), NID_basic_constraints, "critical,CA:TRUE");
  add_extension(cert.get(), cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  add_extension(cert.get(), cert.get(), NID_subject_key_identifier, "hash");
  // X509_sign returns the signature's size, or 0 on failure.
  check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "sign CA");
  root_ = {key_pem(key.get()), cert_pem(cert.get())};
}

KeyPair TestCa::issue(const CertificateSpec& wanted) const {
  const Key ca_key = read_key(root_.key_pem);
  const Cert ca_cert = read_cert(root_.cert_pem);
  Key key(wanted.rsa_bits ? EVP_RSA_gen(wanted.rsa_bits) : EVP_EC_gen("P-256"));
  check(key != nullptr, "server key");
  Cert cert =
      make_cert(key.get(), wanted.common_name, ca_cert.get(), wanted.not_before, wanted.not_after);
  std::string names;
  for (const auto& dns : wanted.dns_names) names += (names.empty() ? "DNS:" : ",DNS:") + dns;
  for (const auto& ip : wanted.ip_addresses) names += (names.empty() ? "IP:" : ",IP:") + ip;
  if (!names.empty()) add_extension(cert.get(), ca_cert.get(), NID_subject_alt_name, names);
  add_extension(cert.get(), ca_cert.get(), NID_basic_constraints, "CA:FALSE");
  add_extension(cert.get(), ca_cert.get(), NID_ext_key_usage, "serverAuth");
  // The key identifier is taken from the CA certificate, where the constructor put it as the
  // subject key identifier.
  add_extension(cert.get(), ca_cert.get(), NID_authority_key_identifier, "keyid:always");
  check(X509_sign(cert.get(), ca_key.get(), EVP_sha256()) > 0, "sign server");
  return {key_pem(key.get()), cert_pem(cert.get())};
}

void TestCa::link_by_hash(const std::filesystem::path& dir) const {
  const Cert cert = read_cert(root_.cert_pem);
  char name[16];
  // Eight hex digits, ".0" and the terminator take 11 of the 16 bytes.
  std::snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(cert.get()));
  std::ofstream(dir / name, std::ios::binary) << root_.cert_pem;
}

const TestCa& shared_ca() {
  static const TestCa ca;
  return ca;
}

const KeyPair& shared_server_identity() {
  static const KeyPair identity = shared_ca().issue();
  return identity;
}

}  // namespace smsotp::testing

// Puts a PEM certificate into the current user's trusted roots, or takes it out again, so that
// the chain engine of a Wine prefix trusts a test CA:
//   add_root.exe add|remove FILE.pem
// wincrypt.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

struct StoreCloser {
  void operator()(HCERTSTORE store) const { ::CertCloseStore(store, 0); }
};

std::vector<BYTE> der_of(const std::string& pem) {
  DWORD size = 0;
  if (!::CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                              nullptr, &size, nullptr, nullptr)) {
    return {};
  }
  std::vector<BYTE> der(size);
  if (!::CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                              der.data(), &size, nullptr, nullptr)) {
    return {};
  }
  der.resize(size);
  return der;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: add_root add|remove FILE.pem\n");
    return 2;
  }
  const bool remove = std::string(argv[1]) == "remove";
  std::ifstream in(argv[2], std::ios::binary);
  const std::vector<BYTE> der = der_of(std::string(std::istreambuf_iterator<char>(in), {}));
  if (der.empty()) {
    std::fprintf(stderr, "no PEM certificate in %s\n", argv[2]);
    return 2;
  }
  const std::unique_ptr<void, StoreCloser> store(
      ::CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"ROOT"));
  if (!store) {
    std::fprintf(stderr, "cannot open the ROOT store: %lu\n", ::GetLastError());
    return 1;
  }
  PCCERT_CONTEXT added = nullptr;
  if (!::CertAddEncodedCertificateToStore(store.get(), X509_ASN_ENCODING, der.data(),
                                          static_cast<DWORD>(der.size()),
                                          CERT_STORE_ADD_REPLACE_EXISTING, &added)) {
    std::fprintf(stderr, "cannot add the certificate: %lu\n", ::GetLastError());
    return 1;
  }
  // Taking it out goes through the stored copy, which the call frees.
  if (remove) return ::CertDeleteCertificateFromStore(added) ? 0 : 1;
  ::CertFreeCertificateContext(added);
  return 0;
}

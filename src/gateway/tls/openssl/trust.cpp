#include "gateway/tls/openssl/trust.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <mutex>

#include "common/option_table.h"
#include "gateway/tls/openssl/error_text.h"
#include "platform/environment.h"

namespace smsotp::gateway::tls {

struct Trust::State {
  std::string bundle_path;
  std::once_flag bundle_loaded;
  X509_LOOKUP_METHOD* method = nullptr;

  ~State() {
    if (method) X509_LOOKUP_meth_free(method);
  }
};

namespace {

using platform::environment_variable;

// The bundle lookup: loads the whole PEM bundle into the store on first need, then answers
// from the store.
int bundle_by_subject(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name,
                      X509_OBJECT* ret) {
  if (type != X509_LU_X509) return 0;
  auto* state = static_cast<Trust::State*>(X509_LOOKUP_get_method_data(lookup));
  X509_STORE* store = X509_LOOKUP_get_store(lookup);
  std::call_once(state->bundle_loaded, [&] {
    // A missing or unreadable bundle leaves only the folder, as OpenSSL's own defaults do.
    X509_load_cert_file(lookup, state->bundle_path.c_str(), X509_FILETYPE_PEM);
    ERR_clear_error();
  });
  if (!X509_STORE_lock(store)) return 0;
  X509_OBJECT* found = X509_OBJECT_retrieve_by_subject(X509_STORE_get0_objects(store), type,
                                                       const_cast<X509_NAME*>(name));
  X509* certificate = found ? X509_OBJECT_get0_X509(found) : nullptr;
  const int ok = certificate && X509_OBJECT_set1_X509(ret, certificate);
  X509_STORE_unlock(store);
  // The caller takes its own reference and never frees `ret`, as with OpenSSL's own lookups:
  // the answer borrows the store's certificate, so the reference set1 took goes back.
  if (ok) X509_free(certificate);
  return ok;
}

}  // namespace

Trust::Trust(std::unique_ptr<State> state, std::string source)
    : state_(std::move(state)), source_(std::move(source)) {}
Trust::~Trust() = default;

Result<std::unique_ptr<Trust>, std::string> Trust::install(ssl_ctx_st* context) {
  auto state = std::make_unique<State>();
  const auto file = environment_variable(options::kCertFileVariable);
  const auto dir = environment_variable(options::kCertDirVariable);
  state->bundle_path = file ? *file : X509_get_default_cert_file();
  const std::string folders = dir ? *dir : X509_get_default_cert_dir();

  X509_STORE* store = SSL_CTX_get_cert_store(context);
  if (!folders.empty()) {
    X509_LOOKUP* hashed = X509_STORE_add_lookup(store, X509_LOOKUP_hash_dir());
    if (!hashed || !X509_LOOKUP_add_dir(hashed, folders.c_str(), X509_FILETYPE_PEM)) {
      return failure("cannot open the certificate folders: " + openssl_error_text());
    }
  }

  state->method = X509_LOOKUP_meth_new("smsotp bundle on demand");
  if (!state->method || !X509_LOOKUP_meth_set_get_by_subject(state->method, bundle_by_subject)) {
    return failure("cannot set up the certificate bundle: " + openssl_error_text());
  }
  X509_LOOKUP* bundle = X509_STORE_add_lookup(store, state->method);
  if (!bundle || !X509_LOOKUP_set_method_data(bundle, state.get())) {
    return failure("cannot set up the certificate bundle: " + openssl_error_text());
  }
  std::string source = "bundle " + state->bundle_path + " (" +
                       (file ? options::kCertFileVariable : "default") + "), folders " + folders +
                       " (" + (dir ? options::kCertDirVariable : "default") + ")";
  return std::unique_ptr<Trust>(new Trust(std::move(state), std::move(source)));
}

}  // namespace smsotp::gateway::tls

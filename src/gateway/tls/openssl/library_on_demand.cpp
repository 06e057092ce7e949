// OpenSSL loaded with dlopen at the first TLS connection. Every OpenSSL function that smsotp
// (and Boost.Asio's TLS stream) calls is defined here as a forwarder with the header's own
// signature, so the compiler checks each one against the declaration it replaces; a forwarder
// looks its target up on its first call. A function used elsewhere but missing here fails the
// link, never a run.
#include <dlfcn.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gateway/tls/openssl/library.h"

namespace smsotp::gateway::tls {
namespace {

// OpenSSL 3's ABI; libssl brings libcrypto, whose functions are found through it.
constexpr const char* kLibrary = "libssl.so.3";

// The outcome of the one load attempt. A null handle means failure, and only then does `error`
// hold text; resolve() and load_library() both test the handle, not the text.
struct Loaded {
  void* handle = nullptr;
  std::string error;
};

// Loaded at most once per process, as the dynamic loader would have done at start.
const Loaded& loaded() {
  // Initialising a function-local static is thread-safe: when several threads arrive first
  // together, one runs the lambda and the others wait for its result. A failure is kept as well,
  // so a later call reports the same error and does not try again.
  static const Loaded library = [] {
    Loaded result;
    // RTLD_LAZY leaves the library's own function references to be bound as they are first used.
    // RTLD_LOCAL keeps its symbols out of the global scope; dlsym() with this handle still finds
    // them, and those of the libraries it depends on. The handle is not closed, because the
    // forwarders keep addresses inside the library until the process ends.
    result.handle = dlopen(kLibrary, RTLD_LAZY | RTLD_LOCAL);
    if (!result.handle) {
      // The message is copied at once, since later loader calls may reuse its buffer. dlerror()
      // can also return null, and then the file name stands in, because building a string from
      // null is undefined.
      const char* why = dlerror();
      result.error = std::string("cannot load the TLS library: ") + (why ? why : kLibrary);
    }
    return result;
  }();
  return library;
}

// Ends the process, because a forwarder has no general way to report this: return types range from
// void to pointers and counts, and a made-up value could pass for an answer of OpenSSL's. Being
// [[noreturn]], it lets resolve() go on without an else branch.
[[noreturn]] void missing(const char* name, const char* why) {
  std::fprintf(stderr, "smsotp: cannot call %s from the TLS library: %s\n", name, why);
  std::abort();
}

// Only reached after load_library() succeeded: every caller of OpenSSL runs behind it.
template <class Function>
Function resolve(const char* name) {
  // Runs in the initialiser of a forwarder's static, so once per function and not once per call.
  // It shares the cached load with load_library(); a forwarder called without that would load the
  // library itself, and abort where load_library() returns an error.
  const Loaded& library = loaded();
  if (!library.handle) missing(name, library.error.c_str());
  void* const target = dlsym(library.handle, name);
  if (!target) missing(name, "no such function");
  // POSIX lets an address from dlsym() be converted to a function pointer. The conversion checks
  // nothing: `Function` comes from the header's declaration, so the header and the loaded library
  // must agree on the ABI that kLibrary names.
  return reinterpret_cast<Function>(target);
}

}  // namespace

// Tests only that the library opens. Functions are not looked up here: one that the library lacks
// shows up at its first call, in missing(), after this has succeeded.
Result<void, std::string> load_library() {
  const Loaded& library = loaded();
  if (!library.handle) return failure(library.error);
  return {};
}

}  // namespace smsotp::gateway::tls

// The forwarders; `args` names the parameters of `params` in order.
#define SMSOTP_FORWARD(result, name, params, args)                                    \
  extern "C" result name params {                                                     \
    static const auto target = smsotp::gateway::tls::resolve<decltype(&name)>(#name); \
    return target args;                                                               \
  }

// This entry defines an extern "C" BIO_ctrl whose static `target` holds resolve("BIO_ctrl"), and
// which returns target(b, cmd, larg, parg). The parentheses around each list keep its commas
// within one macro argument. The compiler checks the signature but not the order of `args`:
// swapping cmd and larg would still compile, through implicit conversions. Some entries serve
// header macros: SSL_set_tlsext_host_name() becomes SSL_ctrl(), and X509_LOOKUP_add_dir() becomes
// X509_LOOKUP_ctrl().
SMSOTP_FORWARD(long, BIO_ctrl, (BIO * b, int cmd, long larg, void* parg), (b, cmd, larg, parg))
SMSOTP_FORWARD(size_t, BIO_ctrl_pending, (BIO * b), (b))
SMSOTP_FORWARD(int, BIO_free, (BIO * b), (b))
SMSOTP_FORWARD(int, BIO_new_bio_pair, (BIO * *bio1, size_t writebuf1, BIO** bio2, size_t writebuf2),
               (bio1, writebuf1, bio2, writebuf2))
SMSOTP_FORWARD(int, BIO_read, (BIO * b, void* data, int length), (b, data, length))
SMSOTP_FORWARD(int, BIO_write, (BIO * b, const void* data, int length), (b, data, length))

SMSOTP_FORWARD(void, ERR_clear_error, (), ())
SMSOTP_FORWARD(unsigned long, ERR_get_error, (), ())
SMSOTP_FORWARD(const char*, ERR_lib_error_string, (unsigned long e), (e))
SMSOTP_FORWARD(const char*, ERR_reason_error_string, (unsigned long e), (e))

SMSOTP_FORWARD(long, SSL_CTX_ctrl, (SSL_CTX * ctx, int cmd, long larg, void* parg),
               (ctx, cmd, larg, parg))
SMSOTP_FORWARD(void, SSL_CTX_free, (SSL_CTX * ctx), (ctx))
SMSOTP_FORWARD(X509_STORE*, SSL_CTX_get_cert_store, (const SSL_CTX* ctx), (ctx))
SMSOTP_FORWARD(void*, SSL_CTX_get_default_passwd_cb_userdata, (SSL_CTX * ctx), (ctx))
SMSOTP_FORWARD(void*, SSL_CTX_get_ex_data, (const SSL_CTX* ctx, int index), (ctx, index))
SMSOTP_FORWARD(SSL_CTX*, SSL_CTX_new, (const SSL_METHOD* method), (method))
SMSOTP_FORWARD(void, SSL_CTX_set_default_passwd_cb_userdata, (SSL_CTX * ctx, void* data),
               (ctx, data))
SMSOTP_FORWARD(int, SSL_CTX_set_ex_data, (SSL_CTX * ctx, int index, void* data), (ctx, index, data))
SMSOTP_FORWARD(uint64_t, SSL_CTX_set_options, (SSL_CTX * ctx, uint64_t options), (ctx, options))
SMSOTP_FORWARD(void, SSL_CTX_set_verify, (SSL_CTX * ctx, int mode, SSL_verify_cb callback),
               (ctx, mode, callback))

SMSOTP_FORWARD(int, SSL_accept, (SSL * ssl), (ssl))
SMSOTP_FORWARD(int, SSL_connect, (SSL * ssl), (ssl))
SMSOTP_FORWARD(long, SSL_ctrl, (SSL * ssl, int cmd, long larg, void* parg), (ssl, cmd, larg, parg))
SMSOTP_FORWARD(void, SSL_free, (SSL * ssl), (ssl))
SMSOTP_FORWARD(X509_VERIFY_PARAM*, SSL_get0_param, (SSL * ssl), (ssl))
SMSOTP_FORWARD(int, SSL_get_error, (const SSL* ssl, int ret), (ssl, ret))
SMSOTP_FORWARD(void*, SSL_get_ex_data, (const SSL* ssl, int index), (ssl, index))
SMSOTP_FORWARD(int, SSL_get_shutdown, (const SSL* ssl), (ssl))
SMSOTP_FORWARD(long, SSL_get_verify_result, (const SSL* ssl), (ssl))
SMSOTP_FORWARD(SSL*, SSL_new, (SSL_CTX * ctx), (ctx))
SMSOTP_FORWARD(int, SSL_read, (SSL * ssl, void* buffer, int size), (ssl, buffer, size))
SMSOTP_FORWARD(void, SSL_set_bio, (SSL * ssl, BIO* rbio, BIO* wbio), (ssl, rbio, wbio))
SMSOTP_FORWARD(int, SSL_set_ex_data, (SSL * ssl, int index, void* data), (ssl, index, data))
SMSOTP_FORWARD(int, SSL_write, (SSL * ssl, const void* buffer, int size), (ssl, buffer, size))
SMSOTP_FORWARD(const SSL_METHOD*, TLS_client_method, (), ())

SMSOTP_FORWARD(int, X509_LOOKUP_ctrl,
               (X509_LOOKUP * lookup, int cmd, const char* argc, long argl, char** ret),
               (lookup, cmd, argc, argl, ret))
SMSOTP_FORWARD(void*, X509_LOOKUP_get_method_data, (const X509_LOOKUP* lookup), (lookup))
SMSOTP_FORWARD(X509_STORE*, X509_LOOKUP_get_store, (const X509_LOOKUP* lookup), (lookup))
SMSOTP_FORWARD(X509_LOOKUP_METHOD*, X509_LOOKUP_hash_dir, (), ())
SMSOTP_FORWARD(void, X509_LOOKUP_meth_free, (X509_LOOKUP_METHOD * method), (method))
SMSOTP_FORWARD(X509_LOOKUP_METHOD*, X509_LOOKUP_meth_new, (const char* name), (name))
SMSOTP_FORWARD(int, X509_LOOKUP_meth_set_get_by_subject,
               (X509_LOOKUP_METHOD * method, X509_LOOKUP_get_by_subject_fn fn), (method, fn))
SMSOTP_FORWARD(int, X509_LOOKUP_set_method_data, (X509_LOOKUP * lookup, void* data), (lookup, data))
SMSOTP_FORWARD(X509*, X509_OBJECT_get0_X509, (const X509_OBJECT* object), (object))
SMSOTP_FORWARD(X509_OBJECT*, X509_OBJECT_retrieve_by_subject,
               (STACK_OF(X509_OBJECT) * objects, X509_LOOKUP_TYPE type, const X509_NAME* name),
               (objects, type, name))
SMSOTP_FORWARD(int, X509_OBJECT_set1_X509, (X509_OBJECT * object, X509* certificate),
               (object, certificate))
SMSOTP_FORWARD(X509_LOOKUP*, X509_STORE_add_lookup, (X509_STORE * store, X509_LOOKUP_METHOD* m),
               (store, m))
SMSOTP_FORWARD(STACK_OF(X509_OBJECT) *, X509_STORE_get0_objects, (const X509_STORE* store), (store))
SMSOTP_FORWARD(int, X509_STORE_lock, (X509_STORE * store), (store))
SMSOTP_FORWARD(int, X509_STORE_unlock, (X509_STORE * store), (store))
SMSOTP_FORWARD(int, X509_VERIFY_PARAM_set1_host,
               (X509_VERIFY_PARAM * param, const char* name, size_t length), (param, name, length))
SMSOTP_FORWARD(int, X509_VERIFY_PARAM_set1_ip_asc, (X509_VERIFY_PARAM * param, const char* ip),
               (param, ip))
SMSOTP_FORWARD(void, X509_VERIFY_PARAM_set_hostflags, (X509_VERIFY_PARAM * param, unsigned flags),
               (param, flags))
SMSOTP_FORWARD(void, X509_free, (X509 * certificate), (certificate))
SMSOTP_FORWARD(const char*, X509_get_default_cert_dir, (), ())
SMSOTP_FORWARD(const char*, X509_get_default_cert_dir_env, (), ())
SMSOTP_FORWARD(const char*, X509_get_default_cert_file, (), ())
SMSOTP_FORWARD(const char*, X509_get_default_cert_file_env, (), ())
SMSOTP_FORWARD(int, X509_load_cert_file, (X509_LOOKUP * lookup, const char* file, int type),
               (lookup, file, type))
SMSOTP_FORWARD(const char*, X509_verify_cert_error_string, (long n), (n))

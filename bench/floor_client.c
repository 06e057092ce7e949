/* The floor for one send: the least a C program does to POST the bytes smsotp sends and read
 * the status line back, over HTTPS with OpenSSL or over plain HTTP. The trust is set up as
 * smsotp sets it up: issuers are looked up in the hashed folders of SSL_CERT_DIR (else the
 * default folder) when needed, and the bundle of SSL_CERT_FILE (else the default bundle) is
 * parsed only when the folders lack one. No configuration file, URL rules, proxies or
 * redirects: what smsotp costs beyond this is its own. Built with FLOOR_PLAIN_ONLY it speaks
 * plain HTTP alone and does not link OpenSSL, as a plain-HTTP client would not.
 *
 * Usage: floor_client http[s]://HOST[:PORT]/PATH AUTH RECIPIENT TEXT
 * (RECIPIENT and TEXT are written into the JSON body as they are, so keep them plain ASCII.) */
#include <arpa/inet.h>
#include <netdb.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#ifdef FLOOR_PLAIN_ONLY
typedef struct ssl_st SSL;
#define SSL_write(ssl, bytes, length) (-1)
#define SSL_read(ssl, bytes, length) (-1)
#else
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#endif

struct target {
  int https;
  char host[256];
  char port[8];
  char authority[300];
  const char* path;
};

static int fail(const char* what) {
  fprintf(stdout, "Error sending request: %s\n", what);
  return 1;
}

static int parse_url(const char* url, struct target* t) {
  const char* rest;
  if (strncmp(url, "https://", 8) == 0) {
    t->https = 1;
    rest = url + 8;
  } else if (strncmp(url, "http://", 7) == 0) {
    t->https = 0;
    rest = url + 7;
  } else {
    return 0;
  }
  const char* slash = strchr(rest, '/');
  const size_t authority_length = slash ? (size_t)(slash - rest) : strlen(rest);
  if (authority_length == 0 || authority_length >= sizeof t->authority) return 0;
  memcpy(t->authority, rest, authority_length);
  t->authority[authority_length] = '\0';
  t->path = slash ? slash : "/";
  const char* colon = strrchr(t->authority, ':');
  const size_t host_length = colon ? (size_t)(colon - t->authority) : authority_length;
  if (host_length >= sizeof t->host || (colon && strlen(colon + 1) >= sizeof t->port)) return 0;
  memcpy(t->host, t->authority, host_length);
  t->host[host_length] = '\0';
  strcpy(t->port, colon ? colon + 1 : (t->https ? "443" : "80"));
  return 1;
}

static int connect_to(const struct target* t) {
  struct addrinfo hints = {0}, *found = NULL;
  hints.ai_socktype = SOCK_STREAM;
  if (getaddrinfo(t->host, t->port, &hints, &found) != 0) return -1;
  int fd = -1;
  for (const struct addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (fd >= 0 && connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  return fd;
}

#ifndef FLOOR_PLAIN_ONLY
static const char* bundle_path;
static int bundle_loaded;

/* Loads the whole bundle into the store the first time an issuer is missing from the folders. */
static int bundle_by_subject(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name,
                             X509_OBJECT* ret) {
  if (type != X509_LU_X509) return 0;
  X509_STORE* store = X509_LOOKUP_get_store(lookup);
  if (!bundle_loaded) {
    bundle_loaded = 1;
    X509_load_cert_file(lookup, bundle_path, X509_FILETYPE_PEM);
    ERR_clear_error();
  }
  if (!X509_STORE_lock(store)) return 0;
  X509_OBJECT* found =
      X509_OBJECT_retrieve_by_subject(X509_STORE_get0_objects(store), type, (X509_NAME*)name);
  const int ok = found && X509_OBJECT_set1_X509(ret, X509_OBJECT_get0_X509(found));
  X509_STORE_unlock(store);
  return ok;
}

static SSL_CTX* client_context(void) {
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  if (!context) return NULL;
  SSL_CTX_set_min_proto_version(context, TLS1_VERSION);
  SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION);
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, NULL);

  const char* file = getenv(X509_get_default_cert_file_env());
  const char* dir = getenv(X509_get_default_cert_dir_env());
  bundle_path = file ? file : X509_get_default_cert_file();
  X509_STORE* store = SSL_CTX_get_cert_store(context);
  X509_LOOKUP* hashed = X509_STORE_add_lookup(store, X509_LOOKUP_hash_dir());
  if (!hashed ||
      !X509_LOOKUP_add_dir(hashed, dir ? dir : X509_get_default_cert_dir(), X509_FILETYPE_PEM)) {
    return NULL;
  }
  X509_LOOKUP_METHOD* method = X509_LOOKUP_meth_new("bundle on demand");
  if (!method || !X509_LOOKUP_meth_set_get_by_subject(method, bundle_by_subject) ||
      !X509_STORE_add_lookup(store, method)) {
    return NULL;
  }
  return context;
}

static SSL* secure(SSL_CTX* context, int fd, const struct target* t) {
  SSL* ssl = SSL_new(context);
  if (!ssl || !SSL_set_fd(ssl, fd)) return NULL;
  unsigned char address[16];
  if (inet_pton(AF_INET, t->host, address) == 1 || inet_pton(AF_INET6, t->host, address) == 1) {
    if (!X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), t->host)) return NULL;
  } else if (!SSL_set_tlsext_host_name(ssl, t->host) || !SSL_set1_host(ssl, t->host)) {
    return NULL;
  }
  return SSL_connect(ssl) == 1 ? ssl : NULL;
}
#endif

static int send_all(SSL* ssl, int fd, const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t n = ssl ? SSL_write(ssl, bytes, (int)length) : write(fd, bytes, length);
    if (n <= 0) return 0;
    bytes += n;
    length -= (size_t)n;
  }
  return 1;
}

/* Reads up to the end of the response head and returns its status code, or -1. */
static int read_status(SSL* ssl, int fd) {
  char head[16384];
  size_t used = 0;
  while (used < sizeof head - 1) {
    const ssize_t n = ssl ? SSL_read(ssl, head + used, (int)(sizeof head - 1 - used))
                          : read(fd, head + used, sizeof head - 1 - used);
    if (n <= 0) return -1;
    used += (size_t)n;
    head[used] = '\0';
    if (strstr(head, "\r\n\r\n")) {
      int status = -1;
      return sscanf(head, "HTTP/1.%*1d %3d", &status) == 1 ? status : -1;
    }
  }
  return -1;
}

int main(int argc, char** argv) {
  struct target t;
  if (argc != 5 || !parse_url(argv[1], &t)) {
    fprintf(stderr, "usage: floor_client http[s]://HOST[:PORT]/PATH AUTH RECIPIENT TEXT\n");
    return 2;
  }
  const char *auth = argv[2], *recipient = argv[3], *text = argv[4];

  char body[4096];
  const int body_length =
      snprintf(body, sizeof body,
               "{\"MessageData\":{\"Message\":\"%s\",\"Destinations\":[{\"Recipient\":\"%s\"}]}}",
               text, recipient);
  char request[8192];
  const int request_length = snprintf(request, sizeof request,
                                      "POST %s HTTP/1.1\r\n"
                                      "content-type: application/json; encoding='utf-8'\r\n"
                                      "accept: application/json; encoding='utf-8'\r\n"
                                      "authorization: Basic %s\r\n"
                                      "host: %s\r\n"
                                      "content-length: %d\r\n\r\n%s",
                                      t.path, auth, t.authority, body_length, body);
  if (body_length < 0 || (size_t)body_length >= sizeof body || request_length < 0 ||
      (size_t)request_length >= sizeof request) {
    return fail("request too long");
  }

  SSL* ssl = NULL;
#ifdef FLOOR_PLAIN_ONLY
  if (t.https) return fail("built for plain HTTP only");
  const int fd = connect_to(&t);
  if (fd < 0) return fail("cannot connect");
#else
  SSL_CTX* context = NULL;
  if (t.https && !(context = client_context())) return fail("cannot set up TLS");
  const int fd = connect_to(&t);
  if (fd < 0) return fail("cannot connect");
  if (t.https && !(ssl = secure(context, fd, &t))) return fail("TLS handshake failed");
#endif
  if (!send_all(ssl, fd, request, (size_t)request_length)) return fail("cannot send");
  const int status = read_status(ssl, fd);
  if (status < 0) return fail("no response");
  if (status >= 200 && status <= 299) {
    printf("Successfully sent %s the message: %s\n", recipient, text);
  } else {
    printf("Failed to send %d\n", status);
  }
  return 0;
}

/* Preloaded into a run to stand for a name server that never answers: every name resolution
   blocks its thread for good. */
#include <netdb.h>
#include <unistd.h>

int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                struct addrinfo** result) {
  (void)node;
  (void)service;
  (void)hints;
  (void)result;
  for (;;) pause();
}

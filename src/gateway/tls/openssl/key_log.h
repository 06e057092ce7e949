#pragma once
// SSLKEYLOGFILE: when it names a file, the secrets of each TLS connection are appended to it in
// the key log format that packet analysers read ("CLIENT_RANDOM <hex> <hex>", one line per
// secret), so that a capture of a failing exchange can be decrypted. Unset or empty: nothing is
// written and nothing is opened.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/append_file.h"

struct ssl_ctx_st;
struct ssl_st;

namespace smsotp::gateway::tls {

class KeyLog {
 public:
  // Opens the file that SSLKEYLOGFILE names and has `context` append every connection's secrets
  // to it; the key log must outlive every use of the context. A file that cannot be opened (a
  // FIFO that no process reads, a file of another user's) is no reason to refuse a send: the
  // note says so instead. Neither the opening nor a write ever waits on the file.
  static std::unique_ptr<KeyLog> install(ssl_ctx_st* context);

  // What a trace says of the key log: where the secrets go, or why they do not, and how many
  // lines of them could not be written so far.
  std::vector<std::string> notes() const;

 private:
  KeyLog(std::optional<platform::AppendFile> file, std::string note)
      : file_(std::move(file)), note_(std::move(note)) {}
  static void write_line(const ssl_st* connection, const char* line);

  std::optional<platform::AppendFile> file_;
  std::string note_;
  // Written by the handshakes' callbacks, read by the trace between them.
  std::atomic<std::size_t> lost_lines_{0};
  std::atomic<int> last_error_{0};  // the system's code, 0: the file would have kept it waiting
};

}  // namespace smsotp::gateway::tls

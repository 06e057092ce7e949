#include "gateway/tls/openssl/key_log.h"

#include <openssl/ssl.h>

#include "common/option_table.h"
#include "platform/environment.h"
#include "platform/os_error.h"

namespace smsotp::gateway::tls {

namespace {

constexpr const char* kVariable = options::kKeyLogVariable;

// Where a context keeps its key log. Asio keeps its own callbacks in the slot for application
// data, so the key log takes a slot of its own; OpenSSL numbers these per process, so it is
// taken once, the first time a key log is wanted.
int key_log_slot() {
  static const int slot = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return slot;
}

}  // namespace

std::unique_ptr<KeyLog> KeyLog::install(ssl_ctx_st* context) {
  const auto path = platform::environment_variable(kVariable);
  if (!path || path->empty()) return nullptr;
  auto file = platform::AppendFile::open(*path);
  if (!file) {
    return std::unique_ptr<KeyLog>(
        new KeyLog(std::nullopt, std::string(kVariable) + ": cannot open " + *path + ": " +
                                     platform::os_error_text(file.error())));
  }
  std::unique_ptr<KeyLog> log(
      new KeyLog(std::move(*file), std::string(kVariable) + ": TLS secrets appended to " + *path));
  if (key_log_slot() < 0 || !SSL_CTX_set_ex_data(context, key_log_slot(), log.get())) {
    return std::unique_ptr<KeyLog>(
        new KeyLog(std::nullopt, std::string(kVariable) + ": cannot be used with this OpenSSL"));
  }
  SSL_CTX_set_keylog_callback(context, write_line);
  return log;
}

// A failed write loses one line of a debugging aid; the connection goes on regardless.
void KeyLog::write_line(const ssl_st* connection, const char* line) {
  auto* log =
      static_cast<KeyLog*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(connection), key_log_slot()));
  if (!log || !log->file_) return;
  std::string text(line);
  text += '\n';
  (void)log->file_->append(text);
}

}  // namespace smsotp::gateway::tls

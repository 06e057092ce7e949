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

// Why the key log is off: the run goes on without it.
std::string unopened_note(const std::string& path, const platform::AppendFile::OpenError& error) {
  using Kind = platform::AppendFile::OpenError::Kind;
  const std::string head = std::string(kVariable) + ": ";
  switch (error.kind) {
    case Kind::kNoReader:
      return head + path + " is a FIFO that no process reads; the key log is off";
    case Kind::kOtherOwner:
      return head + path +
             " belongs to another user, who could read the secrets; the key log is off";
    case Kind::kSystem:
      break;
  }
  return head + "cannot open " + path + ": " + platform::os_error_text(error.code) +
         "; the key log is off";
}

}  // namespace

std::unique_ptr<KeyLog> KeyLog::install(ssl_ctx_st* context) {
  const auto path = platform::environment_variable(kVariable);
  if (!path || path->empty()) return nullptr;
  auto file = platform::AppendFile::open(*path);
  if (!file)
    return std::unique_ptr<KeyLog>(new KeyLog(std::nullopt, unopened_note(*path, file.error())));
  std::unique_ptr<KeyLog> log(new KeyLog(
      std::move(*file), std::string(kVariable) + ": " + *path + " opened for the TLS secrets"));
  if (key_log_slot() < 0 || !SSL_CTX_set_ex_data(context, key_log_slot(), log.get())) {
    return std::unique_ptr<KeyLog>(
        new KeyLog(std::nullopt, std::string(kVariable) + ": cannot be used with this OpenSSL"));
  }
  SSL_CTX_set_keylog_callback(context, write_line);
  return log;
}

std::vector<std::string> KeyLog::notes() const {
  std::vector<std::string> notes{note_};
  if (const std::size_t lost = lost_lines_.load(); lost > 0) {
    const int error = last_error_.load();
    notes.push_back(std::string(kVariable) + ": " + std::to_string(lost) +
                    " lines of secrets not written: " +
                    (error == 0 ? std::string("the file was not ready to take them")
                                : platform::os_error_text(error)));
  }
  return notes;
}

// A failed write loses one line of a debugging aid, counted for the trace; the connection goes
// on regardless, and never waits for the file.
void KeyLog::write_line(const ssl_st* connection, const char* line) {
  auto* log =
      static_cast<KeyLog*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(connection), key_log_slot()));
  if (!log || !log->file_) return;
  std::string text(line);
  text += '\n';
  const auto written = log->file_->append(text);
  if (written && *written) return;
  log->last_error_.store(written ? 0 : written.error());
  log->lost_lines_.fetch_add(1);
}

}  // namespace smsotp::gateway::tls

#pragma once
// A smsotp-sandbox process on a free loopback port, stopped when the object goes.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/child_process.h"
#include "support/gateway_run.h"
#include "support/process.h"

namespace smsotp::testing {

// Where the sandbox's standard output goes: a file, or a pipe that is read only up to the start
// lines and then never again, as by a console that stopped scrolling.
enum class Console { file, unread_pipe };

class RunningSandbox {
 public:
  // `args` come after "--port 0"; fails the test (throws) when no start line appears. The Linux
  // build's sandbox runs unless `launcher` names another (the Windows build's under Wine).
  explicit RunningSandbox(std::vector<std::string> args = {}, Console console = Console::file,
                          const std::optional<Launcher>& launcher = std::nullopt);
  ~RunningSandbox();
  RunningSandbox(const RunningSandbox&) = delete;
  RunningSandbox& operator=(const RunningSandbox&) = delete;

  const std::string& base_url() const { return base_url_; }  // "http://127.0.0.1:PORT"
  const std::string& host() const { return host_; }          // "127.0.0.1" or "::1"
  unsigned short port() const { return port_; }
  bool https() const { return ca_file_.has_value(); }
  const std::optional<std::filesystem::path>& ca_file() const { return ca_file_; }
  pid_t pid() const { return child_.pid(); }
  // Sends `signal` and gives the sandbox a few seconds to end; its exit.
  ExitStatus stop(int signal) { return child_.stop(signal, std::chrono::seconds(10)); }
  // Everything the sandbox has written to standard output so far (with an unread pipe: up to the
  // start lines, then its standard error).
  std::string log() const;
  // The log once it holds `text`: lines about a peer that has already gone (a failed handshake)
  // are written after the client sees the failure. Gives up after a few seconds.
  std::string log_once_it_holds(std::string_view text) const;

 private:
  // Takes the address (and the CA file) from the start lines once they are all there.
  bool read_start_lines(const std::string& text);

  TempDir dir_;
  std::filesystem::path out_file_;
  ChildProcess child_;
  std::string base_url_;
  std::string host_;
  unsigned short port_ = 0;
  std::optional<std::filesystem::path> ca_file_;
};

}  // namespace smsotp::testing

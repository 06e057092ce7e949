#include "running_sandbox.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace smsotp::testing {

namespace {

// Only a guard against a sandbox that never starts; a healthy start takes milliseconds.
constexpr auto start_limit = std::chrono::seconds(30);

// The text of the line that begins with `prefix`, once the whole line has been written.
std::optional<std::string> line_after(const std::string& text, const std::string& prefix) {
  const auto start = text.find(prefix);
  if (start == std::string::npos) return std::nullopt;
  const auto end = text.find('\n', start);
  if (end == std::string::npos) return std::nullopt;
  return text.substr(start + prefix.size(), end - start - prefix.size());
}

// Moves what the pipe holds into the file, a byte at a time so that nothing past the start lines
// is taken: the pipe stays full once the sandbox writes more.
void copy_start_lines(int pipe, const std::filesystem::path& file) {
  std::ofstream out(file, std::ios::binary | std::ios::app);
  pollfd ready{pipe, POLLIN, 0};
  char c = 0;
  while (::poll(&ready, 1, 0) == 1 && ::read(pipe, &c, 1) == 1) {
    out.put(c);
    if (c == '\n') break;
  }
}

}  // namespace

bool RunningSandbox::read_start_lines(const std::string& text) {
  const auto url = line_after(text, "smsotp-sandbox listening on ");
  if (!url || !url->ends_with('/')) return false;
  const auto scheme_end = url->find("://");
  const auto port_start = url->rfind(':') + 1;
  if (scheme_end == std::string::npos || port_start <= scheme_end + 3) return false;
  const auto ca_file = line_after(text, "CA file: ");
  if (url->starts_with("https:") && !ca_file) return false;
  base_url_ = url->substr(0, url->size() - 1);
  host_ = url->substr(scheme_end + 3, port_start - 1 - scheme_end - 3);
  if (host_.starts_with('[')) host_ = host_.substr(1, host_.size() - 2);
  port_ = static_cast<unsigned short>(std::stoi(url->substr(port_start)));
  if (ca_file) ca_file_ = std::filesystem::path(*ca_file);
  return true;
}

RunningSandbox::RunningSandbox(std::vector<std::string> args, Console console)
    : out_file_(dir_.path() / "out") {
  const auto program = built_program("tools/sandbox/smsotp-sandbox").string();
  std::vector<std::string> store{program, "--port", "0"};
  store.insert(store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : store) argv.push_back(a.data());
  argv.push_back(nullptr);

  const int out = ::open(out_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) throw std::runtime_error("cannot create the sandbox's output file");
  int pipe_ends[2] = {-1, -1};
  if (console == Console::unread_pipe && ::pipe2(pipe_ends, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot create a pipe");
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(console == Console::unread_pipe ? pipe_ends[1] : out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out);
  if (pipe_ends[1] >= 0) ::close(pipe_ends[1]);
  unread_pipe_ = pipe_ends[0];
  if (pid_ < 0) throw std::runtime_error("fork failed");

  const auto deadline = std::chrono::steady_clock::now() + start_limit;
  for (;;) {
    if (unread_pipe_ >= 0) copy_start_lines(unread_pipe_, out_file_);
    if (read_start_lines(log())) return;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("the sandbox ended before listening: " + log());
    }
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("the sandbox printed no start line: " + log());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

RunningSandbox::~RunningSandbox() {
  if (unread_pipe_ >= 0) ::close(unread_pipe_);
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

std::string RunningSandbox::log() const {
  std::ifstream in(out_file_, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string RunningSandbox::log_once_it_holds(std::string_view text) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::string current = log();
  while (current.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    current = log();
  }
  return current;
}

}  // namespace smsotp::testing

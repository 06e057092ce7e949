#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

namespace smsotp::testing {

namespace {

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    read = fds[0];
    write = fds[1];
  }
};

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

RunResult run_program(const std::filesystem::path& program, const RunOptions& options) {
  std::vector<std::string> argv_store = options.launcher;
  argv_store.push_back(program.string());
  argv_store.insert(argv_store.end(), options.args.begin(), options.args.end());
  std::vector<std::string> env_store;
  if (!options.env.contains("PATH")) env_store.push_back("PATH=/usr/local/bin:/usr/bin:/bin");
  for (const auto& [key, value] : options.env) env_store.push_back(key + "=" + value);
  std::vector<char*> argv, envp;
  for (auto& a : argv_store) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::filesystem::path cwd = options.cwd.empty() ? program.parent_path() : options.cwd;

  Pipe in, out, err;
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::dup2(out.write, STDOUT_FILENO);
    ::dup2(err.write, STDERR_FILENO);
    if (options.stdin_data) {
      ::dup2(in.read, STDIN_FILENO);
    } else {
      ::close(STDIN_FILENO);
    }
    if (options.close_stdout) ::close(STDOUT_FILENO);
    if (!options.stdout_file.empty()) {
      const int file = ::open(options.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (file < 0 || ::dup2(file, STDOUT_FILENO) < 0) ::_exit(127);
    }
    if (::chdir(cwd.c_str()) != 0) ::_exit(127);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  close_fd(in.read);
  close_fd(out.write);
  close_fd(err.write);
  if (!options.stdin_data) close_fd(in.write);

  RunResult result;
  std::string_view to_send = options.stdin_data ? std::string_view(*options.stdin_data) : "";
  if (in.write >= 0 && to_send.empty()) close_fd(in.write);
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  while (out.read >= 0 || err.read >= 0) {
    std::vector<pollfd> fds;
    if (out.read >= 0) fds.push_back({out.read, POLLIN, 0});
    if (err.read >= 0) fds.push_back({err.read, POLLIN, 0});
    if (in.write >= 0) fds.push_back({in.write, POLLOUT, 0});
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      ::kill(pid, SIGKILL);
      break;
    }
    if (::poll(fds.data(), fds.size(), static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (const auto& p : fds) {
      if (p.revents == 0) continue;
      if (p.fd == in.write) {
        const ssize_t n = ::write(in.write, to_send.data(), to_send.size());
        if (n <= 0) {
          close_fd(in.write);
        } else {
          to_send.remove_prefix(static_cast<std::size_t>(n));
          if (to_send.empty()) close_fd(in.write);
        }
        continue;
      }
      char buffer[8192];
      const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
      std::string& sink = p.fd == out.read ? result.out : result.err;
      if (n <= 0) {
        close_fd(p.fd == out.read ? out.read : err.read);
      } else {
        sink.append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  close_fd(in.write);
  close_fd(out.read);
  close_fd(err.read);
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
  return result;
}

TempDir::TempDir() {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() /
          ("smsotp-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(const std::string& name, const std::string& content) const {
  const auto file = path_ / name;
  std::ofstream(file, std::ios::binary) << content;
  return file;
}

std::filesystem::path built_program(const std::string& relative) {
  return std::filesystem::path(SMSOTP_BINARY_DIR) / relative;
}

std::filesystem::path install_smsotp(const std::filesystem::path& dir, const std::string& name) {
  const auto target = dir / name;
  std::filesystem::copy_file(built_program("src/main/smsotp"), target,
                             std::filesystem::copy_options::overwrite_existing);
  return target;
}

}  // namespace smsotp::testing

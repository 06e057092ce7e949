#include "support/process.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <random>
#include <sstream>

#include "support/child_process.h"

namespace smsotp::testing {

RunResult run_program(const std::filesystem::path& program, const RunOptions& options) {
  std::vector<std::string> argv = options.prefix_command;
  argv.push_back(program.string());
  argv.insert(argv.end(), options.args.begin(), options.args.end());
  std::map<std::string, std::string> env = options.env;
  env.emplace("PATH", "/usr/local/bin:/usr/bin:/bin");
  const Redirect out = !options.stdout_file.empty() ? Redirect::file_at(options.stdout_file)
                       : options.close_stdout       ? Redirect::not_open()
                                                    : Redirect::pipe();
  ChildProcess child({.argv = std::move(argv),
                      .env = std::move(env),
                      .cwd = options.cwd.empty() ? program.parent_path() : options.cwd,
                      .in = options.stdin_data ? Redirect::pipe() : Redirect::not_open(),
                      .out = out,
                      .err = Redirect::pipe()});

  RunResult result;
  std::string_view to_send = options.stdin_data ? std::string_view(*options.stdin_data) : "";
  if (to_send.empty()) child.close_pipe(STDIN_FILENO);
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  while (child.pipe(STDOUT_FILENO) >= 0 || child.pipe(STDERR_FILENO) >= 0) {
    std::vector<pollfd> fds;
    for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
      if (child.pipe(stream) >= 0) fds.push_back({child.pipe(stream), POLLIN, 0});
    }
    if (child.pipe(STDIN_FILENO) >= 0) fds.push_back({child.pipe(STDIN_FILENO), POLLOUT, 0});
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    if (::poll(fds.data(), fds.size(), static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (const auto& p : fds) {
      if (p.revents == 0) continue;
      if (p.fd == child.pipe(STDIN_FILENO)) {
        const ssize_t n = ::write(p.fd, to_send.data(), to_send.size());
        if (n > 0) to_send.remove_prefix(static_cast<std::size_t>(n));
        if (n <= 0 || to_send.empty()) child.close_pipe(STDIN_FILENO);
        continue;
      }
      const int stream = p.fd == child.pipe(STDOUT_FILENO) ? STDOUT_FILENO : STDERR_FILENO;
      char buffer[8192];
      const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
      if (n <= 0) {
        child.close_pipe(stream);
      } else {
        (stream == STDOUT_FILENO ? result.out : result.err)
            .append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  auto exit = child.wait_until(deadline);
  if (!exit) {
    result.timed_out = true;
    exit = child.stop(SIGKILL, std::chrono::milliseconds(0));
  }
  result.status = exit->status;
  result.signal = exit->signal;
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

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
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

#include "support/child_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace smsotp::testing {

namespace {

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// What the child does to one of its standard streams; only async-signal-safe calls, since the
// test's other threads may hold locks at the fork.
struct ChildStream {
  int target = -1;
  Redirect::To to = Redirect::To::kInherited;
  const char* file = nullptr;
  int pipe_end = -1;  // the child's end of its pipe

  bool apply() const {
    int fd = -1;
    switch (to) {
      case Redirect::To::kInherited:
        return true;
      case Redirect::To::kNotOpen:
        ::close(target);
        return true;
      case Redirect::To::kNullDevice:
        fd = ::open("/dev/null", (target == STDIN_FILENO ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
        break;
      case Redirect::To::kPipe:
        fd = pipe_end;
        break;
      case Redirect::To::kFile:
        fd = ::open(file, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
        break;
    }
    if (fd < 0) return false;
    // dup2 onto itself would leave close-on-exec set.
    if (fd == target) return ::fcntl(fd, F_SETFD, 0) == 0;
    return ::dup2(fd, target) == target;
  }
};

std::filesystem::path program_path(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const auto found = find_program(name);
  if (!found) throw std::runtime_error("cannot start " + name + ": not found on PATH");
  return *found;
}

}  // namespace

std::optional<std::filesystem::path> find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const auto candidate = std::filesystem::path(folder) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

ChildProcess::ChildProcess(const ChildLaunch& launch) {
  const std::string program = program_path(launch.argv.at(0)).string();
  std::vector<std::string> env_store;
  if (launch.env) {
    for (const auto& [key, value] : *launch.env) env_store.push_back(key + "=" + value);
  }
  std::vector<char*> argv, envp;
  for (const auto& a : launch.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (auto& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string cwd = launch.cwd.string();
  const std::string in_file = launch.in.file.string();
  const std::string out_file = launch.out.file.string();
  const std::string err_file = launch.err.file.string();
  ChildStream streams[] = {{STDIN_FILENO, launch.in.to, in_file.c_str()},
                           {STDOUT_FILENO, launch.out.to, out_file.c_str()},
                           {STDERR_FILENO, launch.err.to, err_file.c_str()}};
  for (auto& stream : streams) {
    if (stream.to != Redirect::To::kPipe) continue;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
      for (int& fd : pipes_) close_fd(fd);
      throw std::runtime_error("cannot make a pipe");
    }
    const bool child_reads = stream.target == STDIN_FILENO;
    stream.pipe_end = ends[child_reads ? 0 : 1];
    pipes_[stream.target] = ends[child_reads ? 1 : 0];
  }

  pid_ = ::fork();
  if (pid_ == 0) {
    ::setpgid(0, 0);
    for (const auto& stream : streams) {
      if (!stream.apply()) ::_exit(127);
    }
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
    ::execve(program.c_str(), argv.data(), launch.env ? envp.data() : environ);
    ::_exit(127);
  }
  for (auto& stream : streams) close_fd(stream.pipe_end);
  if (pid_ < 0) {
    for (int& fd : pipes_) close_fd(fd);
    throw std::runtime_error("fork failed");
  }
  // Also here, so that the group is there before the child has run at all.
  ::setpgid(pid_, pid_);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      pipes_(std::exchange(other.pipes_, {-1, -1, -1})),
      exit_(std::exchange(other.exit_, std::nullopt)) {}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) stop();
}

void ChildProcess::close_pipe(int stream) {
  close_fd(pipes_[stream]);
}

bool ChildProcess::ended_by(std::chrono::steady_clock::time_point deadline) const {
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    siginfo_t info{};
    const int waited = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
    if (waited != 0 && errno != EINTR) return true;  // no such child: nothing to wait for
    if (waited == 0 && info.si_pid == pid_) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

ExitStatus ChildProcess::reap() {
  int wstatus = 0;
  rusage usage{};
  ExitStatus exit;
  while (::wait4(pid_, &wstatus, 0, &usage) < 0) {
    if (errno != EINTR) return *(exit_ = exit);
  }
  if (WIFEXITED(wstatus)) exit.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) exit.signal = WTERMSIG(wstatus);
  const auto time = [](const timeval& t) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
  };
  exit.cpu_time = time(usage.ru_utime) + time(usage.ru_stime);
  exit.peak_memory_kib = usage.ru_maxrss;
  return *(exit_ = exit);
}

ExitStatus ChildProcess::wait() {
  return exit_ ? *exit_ : reap();
}

std::optional<ExitStatus> ChildProcess::wait_until(std::chrono::steady_clock::time_point deadline) {
  if (exit_) return exit_;
  if (!ended_by(deadline)) return std::nullopt;
  return reap();
}

ExitStatus ChildProcess::stop(int signal, std::chrono::milliseconds grace) {
  for (int& fd : pipes_) close_fd(fd);
  if (exit_) return *exit_;
  if (signal != 0) ::kill(pid_, signal);
  (void)ended_by(std::chrono::steady_clock::now() + grace);
  ::kill(-pid_, SIGKILL);
  return reap();
}

}  // namespace smsotp::testing

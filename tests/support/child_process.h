#pragma once
// A program that a test starts in the background: its standard streams where the test wants
// them, and a process group of its own, so that whatever it starts in turn ends with it.

#include <sys/types.h>

#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace smsotp::testing {

// Where one standard stream of a child goes.
struct Redirect {
  enum class To { kInherited, kNotOpen, kNullDevice, kPipe, kFile };
  To to = To::kInherited;
  // With kFile: created or emptied, and written at its end, so that two streams can share it.
  std::filesystem::path file;

  static Redirect inherited() { return {}; }
  static Redirect not_open() { return {To::kNotOpen, {}}; }
  static Redirect null_device() { return {To::kNullDevice, {}}; }
  static Redirect pipe() { return {To::kPipe, {}}; }
  static Redirect file_at(std::filesystem::path path) { return {To::kFile, std::move(path)}; }
};

struct ChildLaunch {
  // argv[0] is the program: a path, or a name looked for on the test's own PATH.
  std::vector<std::string> argv;
  // The child's whole environment; nullopt: the test's own.
  std::optional<std::map<std::string, std::string>> env;
  std::filesystem::path cwd;  // empty: the test's own
  Redirect in = Redirect::null_device();
  Redirect out = Redirect::inherited();
  Redirect err = Redirect::inherited();
};

struct ExitStatus {
  int status = -1;  // the exit status, or -1 when a signal ended it
  int signal = 0;   // the signal that ended it, if any
  // What the child used, as the system counted it when it was reaped: its CPU time (user and
  // system) and its peak resident memory.
  std::chrono::microseconds cpu_time{0};
  long peak_memory_kib = 0;
};

// The folder on the test's PATH that holds `name`, joined with it; nullopt when none does.
std::optional<std::filesystem::path> find_program(const std::string& name);

class ChildProcess {
 public:
  // Throws std::runtime_error when the process cannot be made or the program is not found; a
  // program that cannot be run exits with status 127.
  explicit ChildProcess(const ChildLaunch& launch);
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // stop()s the child unless it has been waited for.
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  // Whether its exit is known: it has been waited for or stopped.
  bool waited_for() const { return exit_.has_value(); }

  // The test's end of a stream redirected to a pipe: STDIN_FILENO's to write, STDOUT_FILENO's and
  // STDERR_FILENO's to read. -1 for any other stream and once closed.
  int pipe(int stream) const { return pipes_[stream]; }
  void close_pipe(int stream);

  // Its exit, once it has ended by `deadline`; nullopt while it still runs then. A deadline that
  // has passed asks without waiting.
  std::optional<ExitStatus> wait_until(std::chrono::steady_clock::time_point deadline);
  // Its exit, however long that takes. It returns as soon as the child ends (wait_until looks
  // again every few milliseconds), so that a benchmark can time the child.
  ExitStatus wait();

  // Ends the child and gives its exit: closes the pipes, sends `signal` (none when 0), gives it
  // `grace` to exit, then kills what is left of its process group. A child that has been waited
  // for already keeps the exit it had.
  ExitStatus stop(int signal = SIGTERM, std::chrono::milliseconds grace = std::chrono::seconds(10));

 private:
  // Waits, without reaping it, until the child has ended or `deadline` has passed: its process
  // group stays its own until it is reaped.
  bool ended_by(std::chrono::steady_clock::time_point deadline) const;
  ExitStatus reap();

  pid_t pid_ = -1;
  std::array<int, 3> pipes_{-1, -1, -1};
  std::optional<ExitStatus> exit_;
};

}  // namespace smsotp::testing

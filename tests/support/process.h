#pragma once
// Runs a built program the way an operator or a script would, and captures what it did.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace smsotp::testing {

struct RunOptions {
  std::vector<std::string> args;  // the user arguments; the program's path goes first itself
  // What runs the program, given its path and arguments (Wine for a Windows program); empty:
  // the program runs itself.
  std::vector<std::string> prefix_command;
  // The whole environment of the child (nothing is inherited), PATH aside.
  std::map<std::string, std::string> env;
  std::optional<std::string> stdin_data;  // nullopt: standard input is not open at all
  bool close_stdout = false;              // standard output not open at all
  std::filesystem::path stdout_file;      // when set, standard output goes to this file
  std::filesystem::path cwd;              // defaults to the program's folder
  std::chrono::milliseconds timeout{30000};
};

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or -1 when the process died by a signal
  int signal = 0;   // the signal that ended it, if any
  bool timed_out = false;
};

RunResult run_program(const std::filesystem::path& program, const RunOptions& options);

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes `content` to a file in the folder and returns its path.
  std::filesystem::path write(const std::string& name, const std::string& content) const;

 private:
  std::filesystem::path path_;
};

// The bytes of a file; empty when it cannot be read.
std::string file_text(const std::filesystem::path& path);

// Copies the built smsotp into `dir` under `name`, so that it looks for "<stem>.ini".
std::filesystem::path install_smsotp(const std::filesystem::path& dir,
                                     const std::string& name = "smsotp");

// The path of a program built by this project (SMSOTP_BINARY_DIR/<relative>).
std::filesystem::path built_program(const std::string& relative);

}  // namespace smsotp::testing

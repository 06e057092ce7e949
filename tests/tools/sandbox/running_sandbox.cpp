#include "running_sandbox.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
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

// Standard output and error go to the same file, unless output goes to the pipe.
ChildLaunch sandbox_launch(std::vector<std::string> args, Console console,
                           const std::filesystem::path& out_file,
                           const std::optional<Launcher>& launcher) {
  std::vector<std::string> argv;
  std::optional<std::map<std::string, std::string>> env;
  if (launcher) {
    argv = launcher->command;
    argv.push_back(launcher->program.string());
    env = launcher->env;
    if (const char* path = std::getenv("PATH")) (*env)["PATH"] = path;
  } else {
    argv.push_back(built_program("tools/sandbox/smsotp-sandbox").string());
  }
  argv.insert(argv.end(), {"--port", "0"});
  argv.insert(argv.end(), args.begin(), args.end());
  return {.argv = std::move(argv),
          .env = std::move(env),
          .out = console == Console::unread_pipe ? Redirect::pipe() : Redirect::file_at(out_file),
          .err = Redirect::file_at(out_file)};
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

RunningSandbox::RunningSandbox(std::vector<std::string> args, Console console,
                               const std::optional<Launcher>& launcher)
    : out_file_(dir_.path() / "out"),
      child_(sandbox_launch(std::move(args), console, out_file_, launcher)) {
  const auto deadline = std::chrono::steady_clock::now() + start_limit;
  for (;;) {
    if (child_.pipe(STDOUT_FILENO) >= 0) copy_start_lines(child_.pipe(STDOUT_FILENO), out_file_);
    if (read_start_lines(log())) return;
    if (child_.wait_until(std::chrono::steady_clock::now())) {
      throw std::runtime_error("the sandbox ended before listening: " + log());
    }
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("the sandbox printed no start line: " + log());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// child_ closes the unread pipe before its SIGTERM: a sandbox blocked on writing to it could not
// stop.
RunningSandbox::~RunningSandbox() = default;

std::string RunningSandbox::log() const {
  return file_text(out_file_);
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

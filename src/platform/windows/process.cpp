#include "platform/process.h"

// shellapi.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <memory>

#include "platform/windows/wide.h"

namespace smsotp::platform {

namespace {

struct LocalFreer {
  void operator()(wchar_t** block) const { ::LocalFree(block); }
};

}  // namespace

// Handles never take the standard streams' places and a closed pipe is a plain write error
// here, so nothing needs readying.
void prepare_process() {}

// main's narrow arguments went through the code page; the wide command line has every
// character, and every unpaired surrogate, as typed.
std::vector<std::string> command_line_arguments(int argc, char** argv) {
  int count = 0;
  const std::unique_ptr<wchar_t*, LocalFreer> wide(
      ::CommandLineToArgvW(::GetCommandLineW(), &count));
  if (!wide) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(windows::narrow(wide.get()[i]));
  return arguments;
}

std::uint64_t process_id() {
  return ::GetCurrentProcessId();
}

}  // namespace smsotp::platform

#pragma once
// What the entry point asks of the operating system before and at the start of the run.

#include <cstdint>
#include <string>
#include <vector>

namespace smsotp::platform {

// Readies the process for the run: standard streams that later files and sockets cannot take
// over, a closed pipe that surfaces as a write error rather than ending the process, and the
// allocator set for a short run. Call first.
void prepare_process();

// The command-line arguments, the program's path first, as UTF-8. An argument that is not
// valid Unicode stays recognisable: utf8::is_valid rejects it. `argc` and `argv` are main's;
// a platform whose own command line is wider than them reads that instead.
std::vector<std::string> command_line_arguments(int argc, char** argv);

// This process's id, as the system's tools show it.
std::uint64_t process_id();

}  // namespace smsotp::platform

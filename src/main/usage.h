#pragma once
// The texts that "--help" and "--version" print, one element per line, without line feeds.

#include <string>
#include <vector>

namespace smsotp {

// The forms of the command, the configuration file and its keys, the environment, the exit
// statuses and where the manual is.
std::vector<std::string> usage_lines();

// "smsotp <version>", as both "--version" and the trace begin.
std::string program_version();

// "smsotp <version>", then the TLS library in use.
std::vector<std::string> version_lines();

}  // namespace smsotp

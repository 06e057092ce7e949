#pragma once

#include <string>

namespace smsotp::platform {

// The operating system and its version, for the first line of a trace: "Linux 6.1.0 x86_64",
// "Windows 10.0.19045".
std::string system_name();

}  // namespace smsotp::platform

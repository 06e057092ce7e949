#pragma once

#include <functional>
#include <optional>
#include <string>

namespace smsotp::gateway::proxy {

// A variable's raw bytes, or nullopt when it is not set. The process environment in the
// program; a table in tests.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

}  // namespace smsotp::gateway::proxy

#pragma once
// How many more files and sockets the process may open.

#include <cstddef>
#include <optional>

namespace smsotp::sandbox {

// The descriptors the process may still open under its limit; nullopt where the system sets no
// such limit on sockets, or it cannot be told.
std::optional<std::size_t> free_descriptors();

}  // namespace smsotp::sandbox

#pragma once
// SHA-256, from the system's own cryptography.

#include <array>
#include <string_view>

namespace smsotp::sandbox {

std::array<unsigned char, 32> sha256(std::string_view bytes);

}  // namespace smsotp::sandbox

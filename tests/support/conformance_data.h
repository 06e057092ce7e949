#pragma once
// The public conformance files that the URL and IDNA parsers are checked against live beside the
// repository (SMSOTP_TESTDATA_DIR), not in it, so a clone on its own lacks them. The tests that
// read them skip, naming the file that is missing, rather than fail.

#include <filesystem>
#include <initializer_list>
#include <string>

namespace smsotp::testing {

// Empty when every file in `needed` is there; otherwise which one is missing.
inline std::string missing_file(std::initializer_list<std::filesystem::path> needed) {
  for (const auto& file : needed) {
    if (!std::filesystem::is_regular_file(file)) return file.string() + " is missing";
  }
  return {};
}

}  // namespace smsotp::testing

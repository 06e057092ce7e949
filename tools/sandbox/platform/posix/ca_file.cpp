/*
 * Writes the CA certificate to disk and ties its lifetime to a movable owner. When that owner
 * goes, a temporary folder is removed whole, while in a folder the user named only the file is
 * removed.
 */
#include "tools/sandbox/platform/posix/ca_file.h"

#include <stdlib.h>

#include <fstream>

namespace smsotp::sandbox {

namespace fs = std::filesystem;

CaFile::~CaFile() {
  if (path_.empty()) return;
  std::error_code ignored;
  if (owns_folder_) {
    fs::remove_all(path_.parent_path(), ignored);
  } else {
    fs::remove(path_, ignored);
  }
}

// Emptying the other path turns its destructor into a no-op, so the file is removed once.
CaFile::CaFile(CaFile&& other) noexcept
    : path_(std::exchange(other.path_, {})), owns_folder_(other.owns_folder_) {}

Result<CaFile, std::string> write_ca_file(const std::optional<fs::path>& folder,
                                          std::string_view pem) {
  std::error_code error;
  fs::path dir;
  bool owns_folder = false;
  if (folder) {
    dir = *folder;
    fs::create_directories(dir, error);
    if (error) return failure("cannot create " + dir.string() + ": " + error.message());
  } else {
    std::string pattern = (fs::temp_directory_path(error) / "smsotp-sandbox-XXXXXX").string();
    if (error || ::mkdtemp(pattern.data()) == nullptr) {
      return failure(std::string("cannot create a temporary folder for the CA file"));
    }
    dir = pattern;
    owns_folder = true;
  }
  // Owned before it is written, so a failed write also cleans up on return.
  CaFile file(fs::absolute(dir) / "ca.pem", owns_folder);
  std::ofstream out(file.path(), std::ios::binary | std::ios::trunc);
  out << pem;
  out.close();
  if (!out) return failure("cannot write " + file.path().string());
  return file;
}

}  // namespace smsotp::sandbox

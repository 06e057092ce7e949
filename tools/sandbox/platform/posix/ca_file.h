#pragma once
// The CA file that clients point SSL_CERT_FILE at. A folder the sandbox made for it is removed
// with it; a folder the operator named is left in place.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace smsotp::sandbox {

class CaFile {
 public:
  CaFile(std::filesystem::path path, bool owns_folder)
      : path_(std::move(path)), owns_folder_(owns_folder) {}
  ~CaFile();
  CaFile(CaFile&& other) noexcept;
  CaFile(const CaFile&) = delete;
  CaFile& operator=(const CaFile&) = delete;
  CaFile& operator=(CaFile&&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool owns_folder_;
};

// Writes "ca.pem" into `folder`, or into a fresh folder under the system's temporary folder.
Result<CaFile, std::string> write_ca_file(const std::optional<std::filesystem::path>& folder,
                                          std::string_view pem);

}  // namespace smsotp::sandbox

#pragma once
// An open file of the system, closed when it is dropped: a descriptor, or a Windows handle. The
// files the platform hands out hold one, so that each kind of file says only what it does.

#include <cstdint>
#include <utility>

namespace smsotp::platform {

class NativeFile {
 public:
  NativeFile() = default;
  explicit NativeFile(std::intptr_t native) : native_(native) {}
  NativeFile(NativeFile&& other) noexcept : native_(std::exchange(other.native_, -1)) {}
  NativeFile& operator=(NativeFile&& other) noexcept {
    if (this != &other) {
      close();
      native_ = std::exchange(other.native_, -1);
    }
    return *this;
  }
  NativeFile(const NativeFile&) = delete;
  NativeFile& operator=(const NativeFile&) = delete;
  ~NativeFile() { close(); }

  // The descriptor, or the Windows handle; -1 (INVALID_HANDLE_VALUE there) for none.
  std::intptr_t get() const { return native_; }

 private:
  void close();  // by each system's own call

  std::intptr_t native_ = -1;
};

}  // namespace smsotp::platform

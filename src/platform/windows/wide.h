#pragma once
// Windows' UTF-16 text and the program's UTF-8, and the handles that must be closed.

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/utf16.h"

namespace smsotp::platform::windows {

// wchar_t is the UTF-16 unit on Windows.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

// Unpaired surrogates are kept (see utf16::Unpaired::kKeep).
inline std::string narrow(std::wstring_view wide) {
  return utf16::to_utf8({reinterpret_cast<const char16_t*>(wide.data()), wide.size()},
                        utf16::Unpaired::kKeep);
}

inline std::wstring widen(std::string_view bytes) {
  const std::u16string units = utf16::from_utf8(bytes);
  return {reinterpret_cast<const wchar_t*>(units.data()), units.size()};
}

// A kernel object handle, closed when it goes.
struct HandleCloser {
  void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

// Owns what CreateFileW returned; empty when it failed.
inline UniqueHandle own_file(HANDLE file) {
  return UniqueHandle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

}  // namespace smsotp::platform::windows

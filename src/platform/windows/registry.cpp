#include "platform/registry.h"

#include <memory>

#include "platform/registry_value.h"
#include "platform/windows/wide.h"

namespace smsotp::platform {

namespace {

struct KeyCloser {
  void operator()(HKEY key) const { ::RegCloseKey(key); }
};
using UniqueKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

// The value as stored, whatever its type; nullopt when it cannot be read.
std::optional<RegistryValue> read_value(HKEY key, const wchar_t* name) {
  DWORD type = 0;
  DWORD size = 0;
  if (::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The value may grow between the two calls; ask again with the size then reported.
  for (;;) {
    RegistryValue value{.type = type, .data = std::string(size, '\0')};
    const LSTATUS status = ::RegQueryValueExW(key, name, nullptr, &type,
                                              reinterpret_cast<BYTE*>(value.data.data()), &size);
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) return std::nullopt;
    value.type = type;
    value.data.resize(size);
    return value;
  }
}

// The current user's Internet Settings key, opened for reading; null when it cannot be.
UniqueKey internet_settings() {
  HKEY opened = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER,
                      L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0,
                      KEY_READ, &opened) != ERROR_SUCCESS) {
    return nullptr;
  }
  return UniqueKey(opened);
}

}  // namespace

std::optional<std::string> registry_proxy_text() {
  const UniqueKey key = internet_settings();
  if (!key) return std::nullopt;
  return registry_proxy_text(read_value(key.get(), L"ProxyEnable"),
                             read_value(key.get(), L"ProxyServer"));
}

std::optional<std::string> registry_proxy_override() {
  const UniqueKey key = internet_settings();
  if (!key) return std::nullopt;
  const auto value = read_value(key.get(), L"ProxyOverride");
  return value ? registry_string(*value) : std::nullopt;
}

}  // namespace smsotp::platform

#pragma once
// The registry's proxy values as stored, and the proxy text they make. Pure, so that the
// decoding is tested on every platform; only the reading of the values is Windows code.

#include <cstdint>
#include <optional>
#include <string>

namespace smsotp::platform {

// The value types, numbered as the registry numbers them.
enum class RegistryType : std::uint32_t {
  kString = 1,            // REG_SZ
  kExpandableString = 2,  // REG_EXPAND_SZ
  kDword = 4,             // REG_DWORD, little-endian
  kMultiString = 7,       // REG_MULTI_SZ
};

struct RegistryValue {
  std::uint32_t type = 0;
  std::string data;  // the value's bytes
};

// The text of a string value: UTF-16 (little-endian) with U+FFFD for invalid units, trailing
// NULs dropped and, for a multi-string, each remaining NUL made a line feed. Environment
// references stay as written. nullopt for a value of any other type.
std::optional<std::string> registry_string(const RegistryValue& value);

// "ProxyServer"'s text when "ProxyEnable" is the DWORD 1; nullopt otherwise, and when either
// value is missing or of another type.
std::optional<std::string> registry_proxy_text(const std::optional<RegistryValue>& proxy_enable,
                                               const std::optional<RegistryValue>& proxy_server);

}  // namespace smsotp::platform

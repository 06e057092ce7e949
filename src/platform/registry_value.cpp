#include "platform/registry_value.h"

#include <algorithm>

#include "common/utf16.h"

namespace smsotp::platform {

namespace {

bool has_type(const RegistryValue& value, RegistryType type) {
  return value.type == static_cast<std::uint32_t>(type);
}

}  // namespace

std::optional<std::string> registry_string(const RegistryValue& value) {
  const bool multi = has_type(value, RegistryType::kMultiString);
  if (!multi && !has_type(value, RegistryType::kString) &&
      !has_type(value, RegistryType::kExpandableString)) {
    return std::nullopt;
  }
  // An odd last byte is no unit at all.
  std::u16string units(value.data.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(value.data[2 * i]) |
                                     static_cast<unsigned char>(value.data[2 * i + 1]) << 8);
  }
  while (!units.empty() && units.back() == u'\0') units.pop_back();
  if (multi) std::replace(units.begin(), units.end(), u'\0', u'\n');
  return utf16::to_utf8(units, utf16::Unpaired::kReplace);
}

std::optional<std::string> registry_proxy_text(const std::optional<RegistryValue>& proxy_enable,
                                               const std::optional<RegistryValue>& proxy_server) {
  if (!proxy_enable || !has_type(*proxy_enable, RegistryType::kDword) ||
      proxy_enable->data != std::string("\x01\x00\x00\x00", 4)) {
    return std::nullopt;
  }
  if (!proxy_server) return std::nullopt;
  return registry_string(*proxy_server);
}

}  // namespace smsotp::platform

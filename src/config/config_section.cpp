#include "config/config_section.h"

namespace smsotp::config {

namespace {

std::string value_or(const IniSection& config, std::string_view key, std::string_view fallback) {
  return std::string(config.get(key).value_or(fallback));
}

}  // namespace

LoadedSettings read_config_section(const IniSection& config) {
  LoadedSettings loaded;
  Settings& s = loaded.settings;
  for (const auto& [key, field] : {std::pair{"CompanyName", &s.CompanyName}, {"Auth", &s.Auth}}) {
    if (const auto value = config.get(key)) {
      *field = *value;
    } else {
      loaded.missing_keys.emplace_back(key);
    }
  }
  s.HostURL = value_or(config, "HostURL", kDefaultHostUrl);
  s.ApiURL = value_or(config, "ApiURL", kDefaultApiUrl);
  s.PromptClose = value_or(config, "PromptClose", kDefaultPromptClose);
  loaded.request_url = s.HostURL + s.ApiURL;
  return loaded;
}

}  // namespace smsotp::config

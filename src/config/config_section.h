#pragma once
// The settings that the Config block of the file gives, with the defaults for absent keys.

#include <string_view>

#include "config/ini_document.h"
#include "config/settings.h"

namespace smsotp::config {

inline constexpr std::string_view kDefaultHostUrl = "https://gateway.example.com/";
inline constexpr std::string_view kDefaultApiUrl = "api/v2.04/send/sms";
inline constexpr std::string_view kDefaultPromptClose = "False";

// The first value of each key wins; a key present with an empty value gives empty text, not
// the default. The request URL is HostURL and ApiURL joined as they are.
LoadedSettings read_config_section(const IniSection& config);

}  // namespace smsotp::config

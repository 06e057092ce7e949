#include "config/settings.h"

#include "config/config_section.h"
#include "config/executable_stem.h"
#include "config/ini_file.h"
#include "platform/file_system.h"

namespace smsotp::config {

Result<LoadedSettings, SettingsError> load_settings() {
  const auto stem = executable_stem();
  if (!stem) return LoadedSettings{};

  // No directory part: the file is looked for in the working directory.
  const std::string path = *stem + ".ini";
  if (!platform::is_existing_file(path)) return failure(SettingsError(MissingFile{path}));
  const auto document = load_ini_file(path);
  if (!document) {
    return failure(SettingsError(SettingsFailure{describe_load_error(path, document.error())}));
  }
  const IniSection* config = document->section("Config");
  if (!config) {
    return failure(SettingsError(
        SettingsFailure{path + ": no [Config] section: expected a value, found none"}));
  }
  return read_config_section(*config);
}

}  // namespace smsotp::config

#include "config/settings.h"

#include <optional>

#include "common/option_table.h"
#include "config/config_section.h"
#include "config/executable_stem.h"
#include "config/ini_file.h"
#include "platform/environment.h"
#include "platform/file_system.h"

namespace smsotp::config {

namespace {

constexpr const char* kKeys[] = {"CompanyName", "Auth", "HostURL", "ApiURL", "PromptClose"};

struct Span {
  std::size_t at = 0;
  std::size_t size = 0;
};

// Where the password of "scheme://user:password@host" stands in the URL as written: in the
// authority as a URL parser reads it or, where a "#", "/" or "?" in the password ends that
// authority early, up to the URL's last "@". Nullopt when there is none.
std::optional<Span> password_span(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  const std::size_t start = scheme_end + 3;
  const std::string_view rest = url.substr(start);
  std::size_t at = rest.substr(0, rest.find_first_of("/?#")).rfind('@');
  if (at == std::string_view::npos) at = rest.rfind('@');
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t colon = rest.substr(0, at).find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return Span{start + colon + 1, at - colon - 1};
}

// The URL as a trace shows it, its password (if any) written "***".
std::string shown_url(std::string_view url) {
  std::string shown(url);
  if (const auto password = password_span(url)) shown.replace(password->at, password->size, "***");
  return shown;
}

// The secrets the settings hold, learnt by the trace where they are read, before any line could
// show them.
void register_secrets(trace::Trace& trace, const LoadedSettings& loaded) {
  if (!trace.on()) return;
  trace.add_secret(loaded.settings.Auth);
  if (const auto password = password_span(loaded.request_url)) {
    trace.add_secret(std::string_view(loaded.request_url).substr(password->at, password->size));
  }
}

[[gnu::cold]] void trace_settings(trace::Trace& trace, const IniSection& config,
                                  const LoadedSettings& loaded) {
  if (!trace.on()) return;
  std::string found;
  std::string missing;
  for (const char* key : kKeys) {
    std::string& list = config.get(key) ? found : missing;
    if (!list.empty()) list += ", ";
    list += key;
  }
  trace.note("Keys found: " + (found.empty() ? "none" : found));
  trace.note("Keys missing: " + (missing.empty() ? "none" : missing));
  trace.note("Request URL: " + shown_url(loaded.request_url));
}

// "<stem>.ini", with no directory part: it is looked for in the working directory.
std::optional<std::string> default_file() {
  const auto stem = executable_stem();
  return stem ? std::optional<std::string>(*stem + ".ini") : std::nullopt;
}

}  // namespace

std::optional<std::string> chosen_file(const std::optional<std::string>& given) {
  if (given) return given;
  auto value = platform::environment_variable(options::kConfigVariable);
  if (value && value->empty()) value.reset();
  return value;
}

Result<LoadedSettings, SettingsError> load_settings(trace::Trace& trace,
                                                    const std::optional<std::string>& file) {
  const auto chosen = file ? file : default_file();
  if (!chosen) {
    trace.note("Configuration: the executable's name gives no file name; no file is looked for");
    return LoadedSettings{};
  }
  const std::string& path = *chosen;
  if (!platform::is_existing_file(path)) {
    trace.note([&] { return "Configuration file: none at " + platform::full_path(path); });
    return failure(SettingsError(MissingFile{path}));
  }
  trace.note([&] { return "Configuration file: " + platform::full_path(path); });
  const auto document = load_ini_file(path);
  if (!document) {
    return failure(SettingsError(SettingsFailure{describe_load_error(path, document.error())}));
  }
  const IniSection* config = document->section("Config");
  if (!config) {
    return failure(SettingsError(
        SettingsFailure{path + ": no [Config] section: expected a value, found none"}));
  }
  LoadedSettings loaded = read_config_section(*config);
  register_secrets(trace, loaded);
  trace_settings(trace, *config, loaded);
  return loaded;
}

}  // namespace smsotp::config

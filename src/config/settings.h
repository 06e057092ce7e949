#pragma once
// The run's settings, read once from the INI file named after the executable.

#include <string>
#include <variant>
#include <vector>

#include "common/result.h"
#include "trace/trace.h"

namespace smsotp::config {

// Key names are the file's own spelling. Empty text stands for "not set".
struct Settings {
  std::string CompanyName;
  std::string Auth;
  std::string HostURL;
  std::string ApiURL;
  std::string PromptClose;
};

struct LoadedSettings {
  Settings settings;
  std::string request_url;  // HostURL immediately followed by ApiURL
  // "CompanyName" and then "Auth", for those keys that are absent; the run goes on without them.
  std::vector<std::string> missing_keys;
};

// The file was not there: the process ends with status 0.
struct MissingFile {
  std::string file;  // the name looked for in the working directory
};

// The file could not be read or parsed, or had no Config section: the message of the
// unrecoverable failure.
struct SettingsFailure {
  std::string message;
};

using SettingsError = std::variant<MissingFile, SettingsFailure>;

// The configuration step. Writes nothing: what it found missing is in its answer. Without a stem
// of the executable's name no file is looked for and every value stays empty. `trace` is told
// the file's full path, the keys found and missing (never Auth's value, which it learns to mask)
// and the request URL.
Result<LoadedSettings, SettingsError> load_settings(trace::Trace& trace);

}  // namespace smsotp::config

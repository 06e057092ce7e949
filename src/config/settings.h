#pragma once
// The run's settings, read once from the INI file named after the executable.

#include <optional>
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
  std::string file;  // the path looked for, as given
};

// The file could not be read or parsed, or had no Config section: the message of the
// unrecoverable failure.
struct SettingsFailure {
  std::string message;
};

using SettingsError = std::variant<MissingFile, SettingsFailure>;

// The file the configuration step reads in place of "<stem>.ini" in the working directory:
// `given` (the command line's), else SMSOTP_CONFIG when it is set and not empty; else nullopt.
std::optional<std::string> chosen_file(const std::optional<std::string>& given);

// The configuration step. Writes nothing: what it found missing is in its answer. It reads
// `file` when given, else "<stem>.ini" in the working directory; without a stem of the
// executable's name no file is looked for and every value stays empty. A given file is read
// exactly as the default one is. `trace` is told the file's full path, the keys found and
// missing (never Auth's value, which it learns to mask) and the request URL.
Result<LoadedSettings, SettingsError> load_settings(
    trace::Trace& trace, const std::optional<std::string>& file = std::nullopt);

}  // namespace smsotp::config

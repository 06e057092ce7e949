#include "main/command_line.h"

#include <string_view>

#include "common/ascii.h"
#include "common/option_table.h"

namespace smsotp {

namespace {

using options::OptionId;
using options::OptionRow;
using options::Takes;

// A mistyped option must never become a billable text, so anything shaped like one is taken as
// one; a text that begins with "-" and a letter is sent after "--".
bool looks_like_option(std::string_view arg) {
  return arg.size() >= 2 && arg[0] == '-' && (arg[1] == '-' || ascii::is_alpha(arg[1]));
}

std::string unknown_option(std::string_view arg) {
  return "unknown option \"" + std::string(arg) +
         "\"; nothing was sent. To send a number or a text that begins with \"-\", put \"--\" "
         "before it: smsotp -- +15550100 \"--text\"";
}

// The row whose spelling `arg` is, and the value given after "=", if any.
struct Match {
  const OptionRow* row = nullptr;
  std::optional<std::string> value;
};

Match find_option(std::string_view arg) {
  if (arg.empty()) return {};  // an empty spelling in the table means none
  for (const OptionRow& row : options::kOptionTable) {
    if (row.id == OptionId::kNone) continue;
    if (arg == row.short_name || arg == row.long_name || arg == row.alias) return {&row, {}};
    if (!row.long_name.empty() && arg.starts_with(row.long_name) &&
        arg.substr(row.long_name.size()).starts_with('=')) {
      return {&row, std::string(arg.substr(row.long_name.size() + 1))};
    }
  }
  return {};
}

void apply(CommandLine& line, OptionId id, std::optional<std::string> value) {
  switch (id) {
    case OptionId::kHelp:
      if (!line.information) line.information = InformationRequest::kUsage;
      break;
    case OptionId::kVersion:
      if (!line.information) line.information = InformationRequest::kVersion;
      break;
    case OptionId::kTrace:
      line.trace = value ? std::move(value) : "1";
      break;
    case OptionId::kDryRun:
      line.dry_run = true;
      break;
    case OptionId::kTimeout:
      line.timeout = std::move(value);
      break;
    case OptionId::kConfig:
      line.config = std::move(value);
      break;
    case OptionId::kFail:
      line.fail = true;
      break;
    case OptionId::kJson:
      line.json = true;
      break;
    case OptionId::kNone:
      break;
  }
}

std::string option_name(const OptionRow& row) {
  return std::string(row.long_name.empty() ? row.short_name : row.long_name);
}

}  // namespace

Result<CommandLine, std::string> parse_command_line(const std::vector<std::string>& argv) {
  CommandLine line;
  if (!argv.empty()) line.arguments.push_back(argv.front());
  // The first fault is reported only once the whole line is read: "--help" anywhere wins.
  std::optional<std::string> fault;
  bool options_end = false;
  for (std::size_t i = 1; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    if (options_end) {
      line.arguments.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    Match match = find_option(arg);
    if (!match.row) {
      if (looks_like_option(arg)) {
        if (!fault) fault = unknown_option(arg);
      } else {
        line.arguments.push_back(arg);
      }
      continue;
    }
    const OptionRow& row = *match.row;
    if (match.value && row.takes == Takes::kNothing) {
      if (!fault) fault = "option " + option_name(row) + " takes no value; nothing was sent";
      continue;
    }
    if (row.takes == Takes::kValue && !match.value) {
      // "-t --fail" lacks a value rather than setting a time limit of "--fail".
      if (i + 1 < argv.size() && argv[i + 1] != "--" && !looks_like_option(argv[i + 1])) {
        match.value = argv[++i];
      } else {
        if (!fault) {
          fault = "option " + std::string(arg) + " needs a value (" + option_name(row) + "=" +
                  std::string(row.value_name) + "); nothing was sent";
        }
        continue;
      }
    }
    if (match.value && match.value->empty()) {
      if (!fault) {
        fault = "option " + option_name(row) + " needs a value (" + option_name(row) + "=" +
                std::string(row.value_name) + "), found none; nothing was sent";
      }
      continue;
    }
    apply(line, row.id, std::move(match.value));
  }
  if (fault && !line.information) return failure(std::move(*fault));
  return line;
}

}  // namespace smsotp

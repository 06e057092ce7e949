#include "main/usage.h"

#include <algorithm>

#include "common/option_table.h"
#include "gateway/tls/context.h"
#include "gateway/url/idna/unicode_version.h"

namespace smsotp {

namespace {

using options::OptionRow;

constexpr std::size_t kNameColumn = 26;

// "  NAME  help", the help in the column after the names, or two blanks after a longer name.
std::string entry(std::string name, std::string_view help) {
  name.insert(0, "  ");
  name.resize(std::max(name.size() + 2, kNameColumn), ' ');
  return name + std::string(help);
}

// "-t, --timeout=SECONDS", "    --json", "-h, --help, /?".
std::string option_names(const OptionRow& row) {
  std::string names = row.short_name.empty() ? "    " : std::string(row.short_name) + ", ";
  names += row.long_name;
  if (row.takes == options::Takes::kValue) names += "=" + std::string(row.value_name);
  if (row.takes == options::Takes::kOptionalValue) {
    names += "[=" + std::string(row.value_name) + "]";
  }
  if (!row.alias.empty()) names += ", " + std::string(row.alias);
  return names;
}

std::string variable_names(const OptionRow& row) {
  return std::string(row.variable) + (row.also.empty() ? "" : ", " + std::string(row.also));
}

}  // namespace

std::vector<std::string> usage_lines() {
  std::vector<std::string> lines = {
      "Usage: smsotp [OPTION]... MOBILE-NUMBER          send a one-time code to MOBILE-NUMBER",
      "       smsotp [OPTION]... MOBILE-NUMBER \"TEXT\"   send TEXT to MOBILE-NUMBER",
      "With no argument, smsotp asks for the mobile number (\"Please enter the mobile number:\")",
      "and sends a one-time code. Quote a number or a text that holds blanks: any other count of",
      "arguments sends nothing. Options may stand anywhere before a lone \"--\", after which every",
      "argument is the number or the text: smsotp -- +15550100 \"-text that begins with a dash\".",
      "",
      "Options:",
  };
  for (const OptionRow& row : options::kOptionTable) {
    if (row.id == options::OptionId::kNone) continue;
    lines.push_back(entry(option_names(row), row.help));
  }
  lines.insert(lines.end(), {
                                "",
                                "Configuration: smsotp.ini (the program's own name with .ini) in "
                                "the current folder,",
                                "or the file of --config, section [Config]:",
                                "  CompanyName   the sender's name in the one-time code text",
                                "  Auth          the gateway credential, sent as \"Basic <Auth>\"",
                                "  HostURL       the gateway's base URL, ending in /",
                                "  ApiURL        the path that follows HostURL",
                                "  PromptClose   True: wait for a line after a successful send",
                                "",
                                "Environment:",
                            });
  for (const OptionRow& row : options::kOptionTable) {
    if (!row.variable.empty()) lines.push_back(entry(variable_names(row), row.variable_help));
  }
  lines.insert(
      lines.end(),
      {
          "  Without a proxy variable, Windows' Internet Options proxy and its bypass list apply.",
          "",
          "Exit status: 0 the gateway answered (the line says whether it accepted the message), or",
          "no configuration file; 1 the request failed without an answer; 101 the run stopped on "
          "an",
          "error before or instead of the send. With --fail: 2 the gateway refused the message,",
          "101 no configuration file.",
          "",
          "Manual: man smsotp (Linux), README.txt beside smsotp.exe (Windows).",
      });
  return lines;
}

std::string program_version() {
  return "smsotp " SMSOTP_VERSION;
}

std::vector<std::string> version_lines() {
  return {program_version(), "TLS library: " + gateway::tls::library_text(),
          "Unicode (IDNA): " + std::string(gateway::url::idna::kUnicodeVersion)};
}

}  // namespace smsotp

#pragma once
// The command line: options anywhere until a lone "--", the rest a mobile number and a text.

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace smsotp {

// What an option asks for in place of a send.
enum class InformationRequest {
  kUsage,    // "-h", "--help" or "/?"
  kVersion,  // "-V" or "--version"
};

struct CommandLine {
  std::optional<InformationRequest> information;
  std::optional<std::string> trace;    // as SMSOTP_TRACE's value: "1" for -v, FILE of --trace=FILE
  bool dry_run = false;                // -n, --dry-run
  std::optional<std::string> timeout;  // -t SECONDS, --timeout=SECONDS, as SMSOTP_TIMEOUT's value
  std::optional<std::string> config;   // -c FILE, --config=FILE
  bool fail = false;                   // -f, --fail
  bool json = false;                   // --json
  // The program's path first, then the arguments that are not options: the number and the text.
  std::vector<std::string> arguments;
};

// `argv` holds the program's path first. An argument that begins with "-" and a letter or a
// second "-" is an option, up to a lone "--"; "-" alone and "-5" stay arguments, as a text may
// begin so. "--help" or "--version" anywhere is answered whatever else is given. Fails with the
// message of an unrecoverable failure: an unknown option, a value missing or given to a switch.
Result<CommandLine, std::string> parse_command_line(const std::vector<std::string>& argv);

}  // namespace smsotp

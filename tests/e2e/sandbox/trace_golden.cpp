#include "trace_golden.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace smsotp::testing {

std::string normalised_trace(std::string trace,
                             const std::vector<std::pair<std::string, std::string>>& replace) {
  for (const auto& [text, word] : replace) {
    for (std::size_t at = 0; !text.empty() && (at = trace.find(text, at)) != std::string::npos;) {
      trace.replace(at, text.size(), word);
      at += word.size();
    }
  }
  const std::pair<const char*, const char*> patterns[] = {
      {"^ *[0-9]+ ms ", "T ms "},
      {"[0-9]+\\.[0-9] ms", "N ms"},
      {"\\* smsotp .*", "* smsotp VERSION on SYSTEM, TLS library LIBRARY"},
      {"[0-9]{4}-[0-9]{2}-[0-9]{2}[ T][0-9]{2}:[0-9]{2}:[0-9]{2}( UTC|Z)?", "DATE"},
      {"([0-9A-F]{2}:){31}[0-9A-F]{2}", "FINGERPRINT"},
      {"(os error -?[0-9]+)", "(os error CODE)"},
  };
  for (const auto& [pattern, word] : patterns) {
    trace = std::regex_replace(trace, std::regex(pattern, std::regex::multiline), word);
  }
  return trace;
}

std::string golden_difference(const std::string& name, const std::string& normalised) {
  const std::filesystem::path file = std::filesystem::path(SMSOTP_GOLDEN_DIR) / name;
  if (const char* update = std::getenv("SMSOTP_UPDATE_GOLDEN");
      update && std::string(update) == "1") {
    std::ofstream(file, std::ios::binary) << normalised;
    return {};
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream golden;
  golden << in.rdbuf();
  if (golden.str() == normalised) return {};
  return "trace differs from " + file.string() +
         " (SMSOTP_UPDATE_GOLDEN=1 rewrites it)\n--- golden\n" + golden.str() + "--- now\n" +
         normalised;
}

}  // namespace smsotp::testing

/*
 * Builds the INI text by appending each setting to a fixed head, values verbatim and unescaped, so
 * a value must not contain a line break.
 */
#include "support/smsotp_ini.h"

namespace smsotp::testing {

std::string smsotp_ini(const GatewaySettings& settings) {
  std::string ini = "[Config]\r\nCompanyName=Acme\r\n";
  for (const auto& [key, value] :
       {std::pair<const char*, const std::string&>{"Auth=", settings.auth},
        {"HostURL=", settings.host_url},
        {"ApiURL=", settings.api_url},
        {"PromptClose=", settings.prompt_close}}) {
    ini.append(key).append(value).append("\r\n");
  }
  return ini;
}

}  // namespace smsotp::testing

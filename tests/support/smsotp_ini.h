#pragma once
// The smsotp.ini that tests and benchmarks write for a run against a gateway.

#include <string>

namespace smsotp::testing {

struct GatewaySettings {
  std::string host_url;
  std::string api_url = "/sms/send";
  std::string auth = "dXNlcjpwYXNz";
  std::string prompt_close = "False";
};

// The file's text: a [Config] section with CompanyName=Acme and the settings' keys, each line
// ended by CR LF, as a file written on Windows would be.
std::string smsotp_ini(const GatewaySettings& settings);

}  // namespace smsotp::testing

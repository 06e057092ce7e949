#include "main/usage.h"

#include "gateway/tls/context.h"
#include "gateway/url/idna/unicode_version.h"

namespace smsotp {

std::vector<std::string> usage_lines() {
  return {
      "Usage: smsotp MOBILE-NUMBER          send a one-time code to MOBILE-NUMBER",
      "       smsotp MOBILE-NUMBER \"TEXT\"   send TEXT to MOBILE-NUMBER",
      "With no argument, smsotp asks for the mobile number (\"Please enter the mobile number:\")",
      "and sends a one-time code. Quote a number or a text that holds blanks: any other count of",
      "arguments sends nothing. smsotp --help (-h, /?) shows this text, --version the version.",
      "",
      "Configuration: smsotp.ini (the program's own name with .ini) in the current folder,",
      "section [Config]:",
      "  CompanyName   the sender's name in the one-time code text",
      "  Auth          the gateway credential, sent as \"Basic <Auth>\"",
      "  HostURL       the gateway's base URL",
      "  ApiURL        the path that follows HostURL",
      "  PromptClose   True: wait for a line after a successful send",
      "",
      "Environment:",
      "  SMSOTP_TIMEOUT         seconds (such as 30 or 2.5) the send may take; unset: no limit",
      "  SMSOTP_TRACE           1: trace the exchange on standard error; a path: append it there",
      "  SMSOTP_DRY_RUN         1: reach the gateway and check it, but send nothing",
      "  SSLKEYLOGFILE          append the TLS secrets to this file (Linux)",
      "  HTTPS_PROXY, HTTP_PROXY, ALL_PROXY (or lower case)   the proxy to go through",
      "  NO_PROXY (or no_proxy) the hosts that go direct",
      "  Without a proxy variable, Windows' Internet Options proxy and its bypass list apply.",
      "  SMSOTP_WORKER_THREADS  the number of worker threads",
      "",
      "Exit status: 0 the gateway answered (the line says whether it accepted the message), or",
      "no configuration file; 1 the request failed without an answer; 101 the run stopped on an",
      "error before or instead of the send.",
      "",
      "Manual: man smsotp (Linux), README.txt beside smsotp.exe (Windows).",
  };
}

std::string program_version() {
  return "smsotp " SMSOTP_VERSION;
}

std::vector<std::string> version_lines() {
  return {program_version(), "TLS library: " + gateway::tls::library_text(),
          "Unicode (IDNA): " + std::string(gateway::url::idna::kUnicodeVersion)};
}

}  // namespace smsotp

#pragma once
// Every option smsotp takes and every environment variable it reads, one row each with its help
// line. "--help" is printed from this table and the manual page and the README are checked
// against it, so the three cannot drift; the code that reads a variable takes its name from here.

#include <string_view>

namespace smsotp::options {

// The variables, by the names the code reads them with.
inline constexpr const char* kWorkerThreadsVariable = "SMSOTP_WORKER_THREADS";
inline constexpr const char* kTimeoutVariable = "SMSOTP_TIMEOUT";
inline constexpr const char* kTraceVariable = "SMSOTP_TRACE";
inline constexpr const char* kDryRunVariable = "SMSOTP_DRY_RUN";
inline constexpr const char* kConfigVariable = "SMSOTP_CONFIG";
inline constexpr const char* kBacktraceVariable = "SMSOTP_BACKTRACE";
inline constexpr const char* kKeyLogVariable = "SSLKEYLOGFILE";
inline constexpr const char* kCertFileVariable = "SSL_CERT_FILE";
inline constexpr const char* kCertDirVariable = "SSL_CERT_DIR";
inline constexpr const char* kHttpsProxyVariable = "HTTPS_PROXY";
inline constexpr const char* kHttpsProxyLowerVariable = "https_proxy";
inline constexpr const char* kHttpProxyVariable = "HTTP_PROXY";
inline constexpr const char* kHttpProxyLowerVariable = "http_proxy";
inline constexpr const char* kAllProxyVariable = "ALL_PROXY";
inline constexpr const char* kAllProxyLowerVariable = "all_proxy";
inline constexpr const char* kNoProxyVariable = "NO_PROXY";
inline constexpr const char* kNoProxyLowerVariable = "no_proxy";
inline constexpr const char* kRequestMethodVariable = "REQUEST_METHOD";

// The options that messages name.
inline constexpr const char* kTimeoutOption = "--timeout";

// What an option sets in the command line it is parsed into.
enum class OptionId { kHelp, kVersion, kTrace, kDryRun, kTimeout, kConfig, kFail, kJson, kNone };

enum class Takes {
  kNothing,        // a switch
  kValue,          // "--name=VALUE", "--name VALUE", "-n VALUE"
  kOptionalValue,  // "--name" alone, or "--name=VALUE"; never the next argument
};

struct OptionRow {
  OptionId id = OptionId::kNone;  // kNone: a variable without an option
  std::string_view short_name;    // "-t", or empty
  std::string_view long_name;     // "--timeout", or empty
  std::string_view alias;         // another spelling of the whole option ("/?"), or empty
  Takes takes = Takes::kNothing;
  std::string_view value_name;  // "SECONDS"
  std::string_view help;        // the option's help line
  std::string_view variable;    // the variable that the option overrides, or that stands alone
  std::string_view also;        // a second spelling of the variable, read after the first
  std::string_view variable_help;
};

inline constexpr OptionRow kOptionTable[] = {
    {.id = OptionId::kHelp,
     .short_name = "-h",
     .long_name = "--help",
     .alias = "/?",
     .help = "show this text"},
    {.id = OptionId::kVersion,
     .short_name = "-V",
     .long_name = "--version",
     .help = "show the version, the TLS library and the Unicode version"},
    {.id = OptionId::kTrace,
     .short_name = "-v",
     .long_name = "--trace",
     .takes = Takes::kOptionalValue,
     .value_name = "FILE",
     .help = "trace the run on standard error, or append the trace to FILE",
     .variable = kTraceVariable,
     .variable_help = "1: as --trace; another value: as --trace=FILE; empty or 0: off"},
    {.id = OptionId::kDryRun,
     .short_name = "-n",
     .long_name = "--dry-run",
     .help = "check the request and reach the gateway, but send nothing",
     .variable = kDryRunVariable,
     .variable_help = "1: as --dry-run; empty or 0: a send"},
    {.id = OptionId::kTimeout,
     .short_name = "-t",
     .long_name = kTimeoutOption,
     .takes = Takes::kValue,
     .value_name = "SECONDS",
     .help = "the longest the send may take, such as 30 or 2.5 (default: no limit)",
     .variable = kTimeoutVariable,
     .variable_help = "as --timeout=SECONDS; empty: no limit"},
    {.id = OptionId::kConfig,
     .short_name = "-c",
     .long_name = "--config",
     .takes = Takes::kValue,
     .value_name = "FILE",
     .help = "read FILE instead of smsotp.ini in the current folder",
     .variable = kConfigVariable,
     .variable_help = "as --config=FILE; empty: smsotp.ini in the current folder"},
    {.id = OptionId::kFail,
     .short_name = "-f",
     .long_name = "--fail",
     .help = "exit with 2 when the gateway refuses, 101 without a configuration file"},
    {.id = OptionId::kJson,
     .long_name = "--json",
     .help = "print one JSON object with the result instead of the lines"},
    {.variable = kWorkerThreadsVariable,
     .variable_help = "the number of worker threads (default: the number of processors)"},
    {.variable = kBacktraceVariable,
     .variable_help = "1: a backtrace with the diagnostic of a status-101 stop"},
    {.variable = kKeyLogVariable,
     .variable_help = "append the TLS secrets to this file, for a packet analyser (Linux)"},
    {.variable = kCertFileVariable,
     .variable_help = "a PEM bundle of trusted certificates (Linux)"},
    {.variable = kCertDirVariable,
     .variable_help = "folders of hashed trusted certificates, \":\"-separated (Linux)"},
    {.variable = kHttpsProxyVariable,
     .also = kHttpsProxyLowerVariable,
     .variable_help = "the proxy for an https gateway URL"},
    {.variable = kHttpProxyVariable,
     .also = kHttpProxyLowerVariable,
     .variable_help = "the proxy for an http gateway URL"},
    {.variable = kAllProxyVariable,
     .also = kAllProxyLowerVariable,
     .variable_help = "the proxy for both, before the two above"},
    {.variable = kNoProxyVariable,
     .also = kNoProxyLowerVariable,
     .variable_help = "the hosts reached directly, separated by commas"},
    {.variable = kRequestMethodVariable,
     .variable_help = "set (as under CGI): HTTP_PROXY and http_proxy are ignored"},
};

}  // namespace smsotp::options

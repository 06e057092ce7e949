#pragma once
// The sandbox's command line: GNU-style long options, each also as "--name=value".

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "tools/sandbox/defaults.h"

namespace smsotp::sandbox {

struct Options {
  std::uint16_t port = defaults::kPort;             // 0: the system picks a free port
  std::string bind = std::string(defaults::kBind);  // a loopback address only
  bool https = false;
  std::optional<std::filesystem::path> cert_dir;  // where the CA file goes; a fresh folder if unset
  std::optional<std::string> credential;          // the value expected after "Basic "
  std::optional<unsigned> status;                 // the status every accepted send is answered with
  std::optional<std::string> redirect;            // the location every accepted send is sent on to
  std::string path = std::string(defaults::kSendPath);
  std::size_t max_messages = defaults::kMaxMessages;      // kept; the oldest make way
  std::size_t max_bytes = defaults::kMaxMib << 20;        // kept texts, bodies and headers
  std::size_t max_recipients = defaults::kMaxRecipients;  // in one send; more get 400
  // For a request to arrive, or a response to be taken.
  std::chrono::seconds idle_timeout = defaults::kIdleTimeout;
  std::chrono::seconds handshake_timeout = defaults::kHandshakeTimeout;
};

struct ShowHelp {};
struct ShowVersion {};
struct UsageError {
  std::string message;
};

using Command = std::variant<Options, ShowHelp, ShowVersion, UsageError>;

// `args` are the user arguments, without the program's path.
Command parse_options(std::span<const std::string_view> args);

std::string help_text();

}  // namespace smsotp::sandbox

/*
 * Turns the command line into options, a request for help or version, or a usage error. The parser
 * splits each argument into a name and a value, then hands the pair on to be checked and stored,
 * and stops at the first error. Rules that tie two options together are checked after the loop, so
 * the order of the arguments does not matter to them.
 */
#include "tools/sandbox/options.h"

#include <fmt/format.h>

#include <boost/asio/ip/address.hpp>
#include <charconv>

namespace smsotp::sandbox {

namespace {

// Accepts plain decimal digits only, and the whole text must be used up: "80x" leaves a rest, "-1"
// and "+1" do not parse, and a number too large for unsigned sets `ec`. All of these give nullopt,
// as does a value above `max`.
std::optional<unsigned> parse_number(std::string_view text, unsigned max) {
  unsigned value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc{} || ptr != end || value > max) return std::nullopt;
  return value;
}

// The redirects that send a client on to a location; 300 and 304 are left out, as they need not.
bool is_redirect_status(unsigned code) {
  return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

// Header values may not hold control characters; a location that cannot be sent is refused here.
bool is_header_value(std::string_view text) {
  // Read as unsigned, since bytes from 0x80 up, as in UTF-8 text, would be negative where char is
  // signed and so be taken for control characters.
  for (const unsigned char c : text) {
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  }
  return true;
}

// Returns the error text, or nullopt once the value is stored. A repeated option simply overwrites
// the earlier value.
std::optional<std::string> apply(Options& options, std::string_view name, std::string_view value) {
  if (name == "port") {
    const auto port = parse_number(value, 65535);
    if (!port) return fmt::format("invalid port '{}': expected 0 to 65535", value);
    options.port = static_cast<std::uint16_t>(*port);
  } else if (name == "bind") {
    boost::system::error_code ec;
    // Parses address literals only, with no name lookup, so "localhost" is refused. The error code
    // overload reports a bad address here instead of throwing.
    const auto address = boost::asio::ip::make_address(std::string(value), ec);
    if (ec || !address.is_loopback()) {
      return fmt::format("invalid bind address '{}': only a loopback address is allowed", value);
    }
    options.bind = address.to_string();
  } else if (name == "cert-dir") {
    if (value.empty()) return "the certificate folder must not be empty";
    options.cert_dir = std::filesystem::path(value);
  } else if (name == "credential") {
    if (!is_header_value(value)) return "the credential holds a control character";
    // Blanks at the ends of a header value never reach the server, so they could never match.
    if (value.starts_with(' ') || value.ends_with(' ') || value.starts_with('\t') ||
        value.ends_with('\t')) {
      return "the credential must not begin or end with a blank";
    }
    options.credential = std::string(value);
  } else if (name == "status") {
    const auto code = parse_number(value, 999);
    // Codes below 200 are interim responses in HTTP and could not end an exchange.
    if (!code || *code < 200) return fmt::format("invalid status '{}': expected 200 to 999", value);
    options.status = *code;
  } else if (name == "redirect") {
    if (value.empty() || !is_header_value(value)) {
      return fmt::format("invalid redirect location '{}'", value);
    }
    options.redirect = std::string(value);
  } else if (name == "max-messages" || name == "max-recipients" || name == "max-mib") {
    // The three counts share this check; the tighter bound for max-mib follows below.
    const auto count = parse_number(value, 100000000);
    if (!count || *count == 0) {
      return fmt::format("invalid --{} '{}': expected a whole number from 1", name, value);
    }
    if (name == "max-messages") options.max_messages = *count;
    if (name == "max-recipients") options.max_recipients = *count;
    if (name == "max-mib") {
      if (*count > 1048576) return fmt::format("invalid --max-mib '{}': at most 1048576", value);
      // Widened before the shift: in a 32-bit unsigned, 4096 << 20 would wrap to 0. A value of 3
      // gives 3145728 bytes.
      options.max_bytes = std::size_t{*count} << 20;
    }
  } else if (name == "idle-timeout" || name == "handshake-timeout") {
    const auto seconds = parse_number(value, 86400);
    if (!seconds || *seconds == 0) {
      return fmt::format("invalid --{} '{}': expected 1 to 86400 seconds", name, value);
    }
    (name == "idle-timeout" ? options.idle_timeout : options.handshake_timeout) =
        std::chrono::seconds(*seconds);
  } else if (name == "path") {
    if (!value.starts_with('/'))
      return fmt::format("invalid path '{}': it must begin with '/'", value);
    options.path = std::string(value);
  }
  return std::nullopt;
}

// Keep these names in step with the branches of apply(): a name listed here without a branch there
// would be accepted and have no effect.
bool takes_value(std::string_view name) {
  return name == "port" || name == "bind" || name == "cert-dir" || name == "credential" ||
         name == "status" || name == "redirect" || name == "path" || name == "max-messages" ||
         name == "max-mib" || name == "max-recipients" || name == "idle-timeout" ||
         name == "handshake-timeout";
}

}  // namespace

// Help and version win over whatever follows them, but a bad argument before them is reported
// first.
Command parse_options(std::span<const std::string_view> args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") return ShowHelp{};
    if (arg == "--version" || arg == "-V") return ShowVersion{};
    if (!arg.starts_with("--") || arg == "--") {
      return UsageError{fmt::format("unexpected argument '{}'", arg)};
    }
    std::string_view name = arg.substr(2);
    std::optional<std::string_view> value;
    // Splits at the first '=' only, so "--path=/a=b" gives the value "/a=b". "--path=" gives an
    // empty value, which differs from none: it goes to apply() and does not take the next
    // argument.
    if (const auto eq = name.find('='); eq != std::string_view::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    if (name == "https") {
      if (value) return UsageError{"option '--https' takes no value"};
      options.https = true;
      continue;
    }
    if (!takes_value(name)) return UsageError{fmt::format("unknown option '--{}'", name)};
    if (!value) {
      if (i + 1 == args.size()) return UsageError{fmt::format("option '--{}' needs a value", name)};
      // The next argument is taken as it stands, even if it looks like an option: "--credential
      // --https" makes "--https" the credential and leaves https off.
      value = args[++i];
    }
    if (auto error = apply(options, name, *value)) return UsageError{std::move(*error)};
  }
  // Checked only when both are given; a redirect without a status passes.
  if (options.redirect && options.status && !is_redirect_status(*options.status)) {
    return UsageError{"with --redirect, --status must be 301, 302, 303, 307 or 308"};
  }
  if (options.cert_dir && !options.https) return UsageError{"--cert-dir needs --https"};
  return options;
}

std::string help_text() {
  // The text is a format string: single braces name the arguments below, so the defaults shown
  // follow the constants, and the braces of the JSON example must be doubled to print as one.
  return fmt::format(
      R"(Usage: smsotp-sandbox [OPTION]...
A local stand-in for the SMS gateway: it checks each send request as the gateway would,
logs and keeps the messages it accepts, and never reaches outside loopback.

  --port=N          listen on port N (default {port}; 0 picks a free port)
  --bind=ADDRESS    listen on {bind} (default) or ::1; other addresses are refused
  --https           serve TLS with a CA and a server certificate generated at start
                    (for 127.0.0.1, ::1 and localhost); the CA file to trust is printed
  --cert-dir=DIR    write the CA file into DIR instead of a fresh temporary folder
  --credential=VAL  accept only "Authorization: Basic VAL"; other values get 401
  --status=CODE     answer every accepted send with CODE (200 to 999)
  --redirect=URL    answer every accepted send with 307 (or --status 301/302/303/308) to URL
  --path=PATH       the send path (default {path})
  --max-messages=N  keep at most N messages (default {max_messages}); the oldest make way
  --max-mib=N       keep at most N MiB of texts, bodies and headers (default {max_mib})
  --max-recipients=N  answer 400 to a send with more than N recipients (default {max_recipients})
  --idle-timeout=S  close a connection that takes S seconds to send a request or to take
                    a response (default {idle})
  --handshake-timeout=S  close a connection whose TLS handshake takes S seconds (default {handshake})
  -h, --help        show this text and exit
  -V, --version     show the version and exit

The first line on standard output is
  smsotp-sandbox listening on http[s]://HOST:PORT/
and with --https the second is
  CA file: PATH

Send: POST PATH with a JSON body {{"MessageData":{{"Message":TEXT,"Destinations":[{{"Recipient":NUMBER}}]}}}}
GET /messages[?after=ID][&limit=N] lists what was accepted as JSON, oldest first, {page} at a time;
DELETE /messages clears it; GET / shows a page of the newest.
)",
      fmt::arg("port", defaults::kPort), fmt::arg("bind", defaults::kBind),
      fmt::arg("path", defaults::kSendPath), fmt::arg("max_messages", defaults::kMaxMessages),
      fmt::arg("max_mib", defaults::kMaxMib), fmt::arg("max_recipients", defaults::kMaxRecipients),
      fmt::arg("idle", defaults::kIdleTimeout.count()),
      fmt::arg("handshake", defaults::kHandshakeTimeout.count()),
      fmt::arg("page", defaults::kPageLimit));
}

}  // namespace smsotp::sandbox

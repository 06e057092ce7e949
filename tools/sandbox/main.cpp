// smsotp-sandbox: a loopback stand-in for the SMS gateway, for trying smsotp and testing it.
#include <fmt/format.h>

#include <boost/asio/io_context.hpp>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"
#include "tools/sandbox/log_queue.h"
#include "tools/sandbox/options.h"
#include "tools/sandbox/platform/https.h"
#include "tools/sandbox/platform/standard_streams.h"
#include "tools/sandbox/server.h"
#include "tools/sandbox/stop_signals.h"

namespace {

namespace asio = boost::asio;
using namespace smsotp::sandbox;

constexpr int kUsageStatus = 2;
// Lines waiting for a slow console; past this they are dropped and counted on the page.
constexpr std::size_t kLogQueueBytes = std::size_t{1} << 20;

// A reader that stopped reading loses the log, and the server goes on serving.
void write_line(std::FILE* stream, std::string_view line) {
  const std::string text = std::string(line) + "\n";
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

int fail(std::string_view message) {
  write_line(stderr, fmt::format("smsotp-sandbox: {}", message));
  return 1;
}

struct Outcome {
  int status = 0;
  bool log_stuck = false;  // the console stopped taking lines
};

Outcome run(const Options& options) {
  // As smsotp readies itself: descriptors 0 to 2 kept for the console, so that no socket takes
  // the place of a closed one and gets the log, and a client that goes away while it is answered
  // costs its connection a write error, never the process.
  smsotp::platform::prepare_process();
  std::optional<Https> https;
  if (options.https) {
    auto started = start_https(options.cert_dir);
    if (!started) return {fail(started.error())};
    https.emplace(std::move(*started));
  }

  // Outlives the server and its connections, which write to it.
  LogQueue log(stdout, kLogQueueBytes);
  asio::io_context io(1);
  const auto server = Server::start(
      io, {asio::ip::make_address(options.bind), options.port},
      {.behaviour = {.send_path = options.path,
                     .credential = options.credential,
                     .status = options.status,
                     .redirect = options.redirect,
                     .max_recipients = options.max_recipients},
       .limits = {.max_messages = options.max_messages, .max_bytes = options.max_bytes},
       .idle_timeout = options.idle_timeout,
       .handshake_timeout = options.handshake_timeout},
      https ? https->tls : nullptr,
      {.write = [&log](std::string_view line) { log.push(line); },
       .dropped = [&log] { return log.dropped(); }});
  if (!server) return {fail(server.error())};
  const StopSignals stop_signals(io);

  log.push(fmt::format("smsotp-sandbox listening on {}/", server->base_url()));
  if (https) log.push(fmt::format("CA file: {}", https->ca_file.string()));
  io.run();
  return {0, !log.close(std::chrono::seconds(1))};
}

}  // namespace

int main(int argc, char** argv) {
  prepare_standard_streams();
  const std::vector<std::string> arguments = smsotp::platform::command_line_arguments(argc, argv);
  const std::vector<std::string_view> args(arguments.begin() + (arguments.empty() ? 0 : 1),
                                           arguments.end());
  const Command command = parse_options(args);
  if (std::holds_alternative<ShowHelp>(command)) {
    fmt::print("{}", help_text());
    return 0;
  }
  if (std::holds_alternative<ShowVersion>(command)) {
    write_line(stdout, "smsotp-sandbox " SMSOTP_VERSION);
    return 0;
  }
  if (const auto* error = std::get_if<UsageError>(&command)) {
    write_line(stderr,
               fmt::format("smsotp-sandbox: {}\nTry 'smsotp-sandbox --help' for more information.",
                           error->message));
    return kUsageStatus;
  }
  const auto& options = std::get<Options>(command);
  if (options.https) {
    if (const auto why = https_unavailable()) {
      write_line(stderr, fmt::format("smsotp-sandbox: {}", *why));
      return kUsageStatus;
    }
  }
  try {
    const Outcome outcome = run(options);
    // The log writer is blocked inside a write on standard output; exit() would wait on that
    // stream's lock to flush it, so end without flushing.
    if (outcome.log_stuck) std::_Exit(outcome.status);
    return outcome.status;
  } catch (const std::exception& error) {
    return fail(error.what());
  }
}

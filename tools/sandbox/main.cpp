// smsotp-sandbox: a loopback stand-in for the SMS gateway, for trying smsotp and testing it.
#include <fmt/format.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl/context.hpp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "tools/sandbox/ca_file.h"
#include "tools/sandbox/certificates.h"
#include "tools/sandbox/log_queue.h"
#include "tools/sandbox/options.h"
#include "tools/sandbox/server.h"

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

std::shared_ptr<asio::ssl::context> tls_context(const Certificates& certificates) {
  auto context = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_server);
  context->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                       asio::ssl::context::no_sslv3);
  context->use_certificate_chain(asio::buffer(certificates.server_cert_pem));
  context->use_private_key(asio::buffer(certificates.server_key_pem), asio::ssl::context::pem);
  return context;
}

struct Outcome {
  int status = 0;
  bool log_stuck = false;  // the console stopped taking lines
};

Outcome run(const Options& options) {
  std::shared_ptr<asio::ssl::context> tls;
  std::optional<CaFile> ca_file;
  if (options.https) {
    auto certificates = generate_certificates();
    if (!certificates) return {fail("cannot generate certificates: " + certificates.error())};
    auto written = write_ca_file(options.cert_dir, certificates->ca_pem);
    if (!written) return {fail(written.error())};
    ca_file.emplace(std::move(*written));
    tls = tls_context(*certificates);
  }

  std::signal(SIGPIPE, SIG_IGN);
  // Outlives the server and its connections, which write to it.
  LogQueue log(stdout, kLogQueueBytes);
  asio::io_context io(1);
  Server server(io,
                {.behaviour = {.send_path = options.path,
                               .credential = options.credential,
                               .status = options.status,
                               .redirect = options.redirect,
                               .max_recipients = options.max_recipients,
                               .https = options.https},
                 .limits = {.max_messages = options.max_messages, .max_bytes = options.max_bytes},
                 .idle_timeout = options.idle_timeout,
                 .handshake_timeout = options.handshake_timeout},
                tls,
                {.write = [&log](std::string_view line) { log.push(line); },
                 .dropped = [&log] { return log.dropped(); }});
  const auto address = asio::ip::make_address(options.bind);
  const auto bound = server.listen({address, options.port});
  if (!bound) return {fail(bound.error())};
  const std::string host = address.is_v6() ? "[" + options.bind + "]" : options.bind;
  const std::string base_url =
      fmt::format("{}://{}:{}", options.https ? "https" : "http", host, bound->port());
  server.set_base_url(base_url, bound->port());
  server.start();

  asio::signal_set stop_signals(io, SIGINT, SIGTERM);
  stop_signals.async_wait([&io](const boost::system::error_code&, int) { io.stop(); });

  log.push(fmt::format("smsotp-sandbox listening on {}/", base_url));
  if (ca_file) log.push(fmt::format("CA file: {}", ca_file->path().string()));
  io.run();
  return {0, !log.close(std::chrono::seconds(1))};
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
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
  try {
    const Outcome outcome = run(std::get<Options>(command));
    // The log writer is blocked inside a write on standard output; exit() would wait on that
    // stream's lock to flush it, so end without flushing.
    if (outcome.log_stuck) std::_Exit(outcome.status);
    return outcome.status;
  } catch (const std::exception& error) {
    return fail(error.what());
  }
}

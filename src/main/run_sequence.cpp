#include "main/run_sequence.h"

#include "common/white_space.h"
#include "gateway/exchange.h"
#include "gateway/failure_texts.h"
#include "gateway/http_client.h"
#include "gateway/status_text.h"
#include "main/arguments.h"
#include "message/code_text.h"
#include "message/one_time_code.h"

namespace smsotp {

namespace {

struct Delivery {
  std::string recipient;
  std::string text;
};

Result<Delivery, UnrecoverableFailure> take_recipient_and_text(platform::Console& console,
                                                               Reporter& reporter,
                                                               const std::vector<std::string>& args,
                                                               const config::Settings& settings,
                                                               std::uint32_t code) {
  switch (select_mode(args.size())) {
    case Mode::kFreeText:
      return Delivery{args[1], args[2]};
    case Mode::kCodeText:
      return Delivery{args[1], message::compose_code_text(settings.CompanyName, code)};
    case Mode::kPrompt: {
      reporter.number_prompt();
      auto line = console.read_line();
      if (!line) {
        return failure(
            unrecoverable_failure("Failed to read the mobile number line: " + line.error()));
      }
      return Delivery{std::string(trim_white_space(*line)),
                      message::compose_code_text(settings.CompanyName, code)};
    }
    case Mode::kNone:
      break;
  }
  // Most often a number with blanks left unquoted: better no message than one to nobody.
  const std::size_t given = args.empty() ? 0 : args.size() - 1;
  return failure(
      unrecoverable_failure("expected a mobile number and at most one message text, got " +
                            std::to_string(given) + " arguments; nothing was sent"));
}

void trace_outcome(trace::Trace& trace, const gateway::SendOutcome& sent) {
  trace.note([&] {
    if (!sent) return "Outcome: transport failure: " + gateway::one_line_text(sent.error());
    return "Outcome: response " + gateway::render_status(sent->status) +
           (gateway::is_success(sent->status) ? " (success)" : " (refusal)");
  });
}

// Steps 6 and 7 of a dry run: as far as a send goes before it writes the request, then one line.
[[gnu::cold]] RunEnd dry_run(boost::asio::io_context& runtime, Reporter& reporter,
                             trace::Trace& trace, const gateway::HttpClient& client,
                             gateway::BuiltRequest& request, const TimeLimit& time_limit) {
  auto reached = request ? gateway::reach_gateway(runtime, client, std::move(*request), time_limit)
                         : gateway::Reach(failure(gateway::url_fault_error(request.error())));
  if (!reached) {
    const gateway::SendOutcome failed = failure(reached.error());
    trace_outcome(trace, failed);
    reporter.outcome(failed, {}, {});
    return Finished{std::move(reached).error()};
  }
  trace.note("Outcome: dry run, nothing was sent");
  reporter.dry_run(reached->url, reached->route);
  return Finished{};
}

}  // namespace

RunEnd run_sequence(boost::asio::io_context& runtime, platform::Console& console,
                    Reporter& reporter, const CommandLine& command_line,
                    const TimeLimit& time_limit, Diagnostics& diagnostics) {
  trace::Trace& trace = diagnostics.trace;
  trace_banner(trace);
  const std::vector<std::string>& arguments = command_line.arguments;

  // 1. Configuration.
  auto loaded = config::load_settings(trace, config::chosen_file(command_line.config));
  if (!loaded) {
    if (auto* missing = std::get_if<config::MissingFile>(&loaded.error())) return *missing;
    return unrecoverable_failure(std::get<config::SettingsFailure>(loaded.error()).message);
  }
  reporter.missing_keys(loaded->missing_keys);
  const config::Settings& settings = loaded->settings;

  // 2. Code, drawn in every run whatever the arguments turn out to be.
  const auto drawn = message::draw_code();
  if (!drawn) return unrecoverable_failure(drawn.error());
  const std::uint32_t code = *drawn;

  // 3. Arguments.
  if (const auto bad = first_invalid_argument(arguments)) {
    return unrecoverable_failure("command-line argument " + std::to_string(*bad) +
                                 " is not valid Unicode");
  }

  // 4. Mode.
  auto delivery = take_recipient_and_text(console, reporter, arguments, settings, code);
  if (!delivery) return std::move(delivery).error();

  // 5. Request; the success line repeats what was handed over. The credential is checked
  // before the client exists.
  const std::string sent_recipient = delivery->recipient;
  const std::string sent_text = delivery->text;
  auto built =
      gateway::build_send_request(loaded->request_url, settings.Auth, std::move(delivery->text),
                                  std::move(delivery->recipient));
  if (!built) return unrecoverable_failure(built.error());
  const auto client = gateway::create_client(trace);
  if (!client) return unrecoverable_failure("Client::new(): " + client.error());

  // 6. Send; a request whose URL did not parse fails without being sent.
  gateway::BuiltRequest& request = *built;
  if (diagnostics.dry_run) return dry_run(runtime, reporter, trace, *client, request, time_limit);
  const gateway::SendOutcome sent =
      request ? gateway::exchange_request(runtime, *client, std::move(*request), time_limit)
              : gateway::url_fault_outcome(request.error());
  trace_outcome(trace, sent);

  // 7. Report.
  reporter.outcome(sent, sent_recipient, sent_text);
  if (!sent) return Finished{sent.error()};
  if (gateway::is_success(sent->status) && settings.PromptClose == "True") {
    if (auto line = console.read_line(); !line) {
      return unrecoverable_failure("Failed to read line: " + line.error());
    }
  }
  return Finished{};
}

}  // namespace smsotp

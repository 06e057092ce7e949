/*
 * Takes a run from its configuration to its result line and returns a RunEnd as soon as a step
 * cannot go on. The loaded settings supply the company name for the code text, the credential for
 * the request and the choice to wait at the end. Recipient and text come from the arguments or the
 * prompt, are moved into the request, and are kept as copies for the warnings and the report. The
 * exchange uses the io_context passed in, so its workers must be running by then.
 */
#include "main/run_sequence.h"

#include "common/white_space.h"
#include "gateway/exchange.h"
#include "gateway/failure_texts.h"
#include "gateway/http_client.h"
#include "gateway/status_text.h"
#include "main/arguments.h"
#include "main/request_warnings.h"
#include "message/code_text.h"
#include "message/one_time_code.h"

namespace smsotp {

namespace {

// The recipient and text of this run, settled before the request is built.
struct Delivery {
  std::string recipient;
  std::string text;
  std::optional<std::uint32_t> code;  // when the text is the code text
};

// Chooses by the number of entries in `args`, the program's path included. The elements are read
// without a bounds check, so select_mode() must return kFreeText only for three entries or more
// and kCodeText only for two or more. Free text leaves the drawn code unused.
Result<Delivery, UnrecoverableFailure> take_recipient_and_text(platform::Console& console,
                                                               Reporter& reporter,
                                                               const std::vector<std::string>& args,
                                                               const config::Settings& settings,
                                                               std::uint32_t code) {
  switch (select_mode(args.size())) {
    case Mode::kFreeText:
      return Delivery{args[1], args[2], std::nullopt};
    case Mode::kCodeText:
      return Delivery{args[1], message::compose_code_text(settings.CompanyName, code), code};
    case Mode::kPrompt: {
      reporter.number_prompt();
      auto line = console.read_line();
      if (!line) {
        return failure(
            unrecoverable_failure("Failed to read the mobile number line: " + line.error()));
      }
      // Only white space is trimmed here; a blank line goes on as an empty recipient.
      return Delivery{std::string(trim_white_space(*line)),
                      message::compose_code_text(settings.CompanyName, code), code};
    }
    case Mode::kNone:
      break;
  }
  // Most often a number with blanks left unquoted: better no message than one to nobody.
  const std::size_t given = args.empty() ? 0 : args.size() - 1;
  // The count leaves out the program's path, so a path and four words are reported as 4 arguments.
  // An empty `args` counts as 0 instead of wrapping around.
  return failure(
      unrecoverable_failure("expected a mobile number and at most one message text, got " +
                            std::to_string(given) + " arguments; nothing was sent"));
}

// An outcome that is neither an error nor a response is taken to be a dry run that stopped before
// writing.
void trace_outcome(trace::Trace& trace, const gateway::SendOutcome& sent) {
  trace.note([&] {
    if (!sent) return "Outcome: transport failure: " + gateway::one_line_text(sent.error());
    if (const auto* response = std::get_if<gateway::Response>(&*sent)) {
      return "Outcome: response " + gateway::render_status(response->status) +
             (gateway::is_success(response->status) ? " (success)" : " (refusal)");
    }
    return std::string("Outcome: dry run, nothing was sent");
  });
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
    // A missing file stays its own kind of end, with exit status 0; another loading failure
    // becomes unrecoverable, with status 101.
    if (auto* missing = std::get_if<config::MissingFile>(&loaded.error())) return *missing;
    return unrecoverable_failure(std::get<config::SettingsFailure>(loaded.error()).message);
  }
  // Missing keys are reported but do not stop the run.
  reporter.missing_keys(loaded->missing_keys);
  const config::Settings& settings = loaded->settings;

  // 2. Code, drawn in every run whatever the arguments turn out to be.
  const auto drawn = message::draw_code(trace);
  // This comes before the argument check, so a failed draw is reported ahead of a bad argument.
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
  // Both strings are moved out of `delivery` by the next call, so later steps must use these
  // copies.
  const std::string sent_text = delivery->text;
  const std::optional<std::uint32_t> code_sent = delivery->code;
  auto built =
      gateway::build_send_request(loaded->request_url, settings.Auth, std::move(delivery->text),
                                  std::move(delivery->recipient));
  // Failure has two levels: an error here ends the run as unrecoverable, while a URL that did not
  // parse is held inside `*built` and surfaces in step 6 as a transport failure.
  if (!built) return unrecoverable_failure(built.error());
  const auto client = gateway::create_client(trace);
  if (!client) return unrecoverable_failure("Client::new(): " + client.error());

  // What would make the first real send fail: a dry run reports it, a trace notes it.
  const bool dry_run = diagnostics.dry_run;
  const std::vector<std::string> warnings =
      dry_run || trace.on() ? request_warnings(settings, sent_recipient, sent_text)
                            : std::vector<std::string>();
  for (const std::string& warning : warnings) {
    trace.note("Warning: {}", warning);
    if (dry_run) reporter.warning(warning);
  }

  // 6. Send, or for a dry run go as far as the request's connection; a request whose URL did
  // not parse fails without being sent.
  gateway::BuiltRequest& request = *built;
  const gateway::ExchangeOptions options{
      dry_run ? gateway::LastStep::kStopBeforeWriting : gateway::LastStep::kReadResponseHead,
      time_limit, reporter.mode().json};
  // `*request` is moved from here and must not be used afterwards. For a URL fault the exchange is
  // made up on the spot with that error, so the steps below treat it like a failed send.
  const gateway::Exchange exchange =
      request ? gateway::exchange_request(runtime, *client, std::move(*request), options)
              : gateway::Exchange{failure(gateway::url_fault_error(request.error())), {}, {}, {}};
  const gateway::SendOutcome& sent = exchange.outcome;
  trace_outcome(trace, sent);

  // 7. Report.
  reporter.outcome(exchange, sent_recipient, sent_text, code_sent);
  // The result line is already out; the error travels on so that end_report() can add its detailed
  // text on standard error and status 1.
  if (!sent) return Finished{sent.error()};
  const auto* response = std::get_if<gateway::Response>(&*sent);
  // Warnings count only in a dry run: a traced real send that succeeds is not refused, even if
  // warnings were noted.
  const bool refused =
      (response && !gateway::is_success(response->status)) || (dry_run && !warnings.empty());
  // Only the exact value "True" waits for a line, whose content is ignored. A failed read ends the
  // run as unrecoverable although the message has been sent.
  if (response && gateway::is_success(response->status) && settings.PromptClose == "True") {
    if (auto line = console.read_line(); !line) {
      return unrecoverable_failure("Failed to read line: " + line.error());
    }
  }
  return Finished{std::nullopt, refused};
}

}  // namespace smsotp

// What one wide send costs the sandbox's serving thread: a text of about 1 MB to 1000
// recipients, checked, stored and logged (the log lines are built, not written). Reported per
// send, for a text of letters and for one of control characters, which the log escapes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "tools/sandbox/router.h"

namespace {

using namespace smsotp::sandbox;
namespace http = boost::beast::http;

constexpr std::size_t kRecipients = 1000;

Request wide_send(char fill) {
  auto destinations = nlohmann::json::array();
  for (std::size_t i = 0; i < kRecipients; ++i) {
    destinations.push_back({{"Recipient", "+1555" + std::to_string(1000000 + i)}});
  }
  // Control characters take six bytes each in JSON; the body stays within the limit.
  const std::size_t text_size = fill == 'x' ? 1000000 : 160000;
  Request request(http::verb::post, "/api/v2.04/send/sms", 11);
  request.set(http::field::host, "127.0.0.1:8025");
  request.set(http::field::content_type, "application/json");
  request.set(http::field::authorization, "Basic abc");
  request.body() =
      nlohmann::json{{"MessageData",
                      {{"Message", std::string(text_size, fill)}, {"Destinations", destinations}}}}
          .dump();
  request.prepare_payload();
  return request;
}

void wide_send_to_fresh_store(benchmark::State& state, char fill) {
  const Request request = wide_send(fill);
  const Behaviour behaviour{.send_path = "/api/v2.04/send/sms", .port = 8025};
  const auto now = std::chrono::system_clock::now();
  for (auto _ : state) {
    MessageStore store;
    PendingAnswers answers(std::size_t{16} << 20);
    auto handled = handle_request(request, behaviour, store, answers, now);
    if (handled.response.result_int() != 200) state.SkipWithError("the send was refused");
    benchmark::DoNotOptimize(handled);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * request.body().size()));
}

void BM_WideSendOfLetters(benchmark::State& state) {
  wide_send_to_fresh_store(state, 'x');
}
BENCHMARK(BM_WideSendOfLetters)->Unit(benchmark::kMillisecond);

void BM_WideSendOfControlCharacters(benchmark::State& state) {
  wide_send_to_fresh_store(state, '\x01');
}
BENCHMARK(BM_WideSendOfControlCharacters)->Unit(benchmark::kMillisecond);

}  // namespace

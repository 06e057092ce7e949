// Parsing typical request and redirect URLs, with ASCII hosts and with hosts that need domain
// to ASCII. Reported per URL.
#include <benchmark/benchmark.h>

#include <string_view>

#include "gateway/url/url_parser.h"

namespace {

constexpr std::string_view ascii_urls[] = {
    "https://gw.example.com/api/v1/sms/send",
    "https://user:secret@api.example.org:8443/rest/messages?async=true&id=42",
    "http://127.0.0.1:8080/send",
    "https://Example.COM:443/a/../b c#frag",
    "http://[2001:db8::1]/status",
    "https://gateway.example.net/v2/../v3/./messages/%7Eid",
    "https://sms.example.co.uk/api?to=%2B15550100&text=Hello%20World",
    "https://example.com/",
};

constexpr std::string_view international_urls[] = {
    "https://bücher.example/api/send",
    "https://münchen.example.de:8443/sms?x=1",
    "https://xn--bcher-kva.example/api/send",
    "https://例え.テスト/path",
};

template <std::size_t N>
void parse_all(benchmark::State& state, const std::string_view (&urls)[N]) {
  for (auto _ : state) {
    for (const std::string_view url : urls) {
      auto parsed = smsotp::gateway::url::parse(url);
      benchmark::DoNotOptimize(parsed);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * N));
}

void BM_ParseAsciiHosts(benchmark::State& state) {
  parse_all(state, ascii_urls);
}
void BM_ParseInternationalHosts(benchmark::State& state) {
  parse_all(state, international_urls);
}

void BM_ResolveRedirectLocation(benchmark::State& state) {
  const auto base = smsotp::gateway::url::parse("https://gw.example.com/api/v1/sms/send?x=1");
  for (auto _ : state) {
    auto parsed = smsotp::gateway::url::parse("../v2/send?retry=1", &*base);
    benchmark::DoNotOptimize(parsed);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Href(benchmark::State& state) {
  const auto url = smsotp::gateway::url::parse(ascii_urls[1]);
  for (auto _ : state) {
    auto href = url->href();
    benchmark::DoNotOptimize(href);
  }
}

}  // namespace

BENCHMARK(BM_ParseAsciiHosts);
BENCHMARK(BM_ParseInternationalHosts);
BENCHMARK(BM_ResolveRedirectLocation);
BENCHMARK(BM_Href);

// Arbitrary bytes as a response head, cut into pieces as a connection might deliver them; a
// redirect head's location then goes through the redirect policy and the URL parser, and a head
// that fails through the diagnosis that a trace shows of it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gateway/head_diagnosis.h"
#include "gateway/redirect.h"
#include "gateway/response_head.h"
#include "gateway/url/url_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace smsotp::gateway;
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  ResponseHeadReader reader;
  std::optional<HeadResult> result;
  for (std::size_t at = 0; at < bytes.size() && !result; at += piece) {
    result = reader.feed(bytes.substr(at, piece));
  }
  if (!result) result = reader.finish();

  if (!*result) {
    const FailedHead failed = reader.failed_head();
    const HeadDiagnosis d = diagnose_head(failed, result->error());
    // What is shown lies within the head, holds at most 8 KiB, and ends with the failed line.
    if (d.shown_begin > d.shown_end || d.shown_end > d.considered ||
        d.considered > failed.bytes.size() || d.shown_end - d.shown_begin > kShownHeadLimit ||
        d.fault.line == 0 || d.fault.reason.empty()) {
      __builtin_trap();
    }
    return 0;
  }
  const FinalHead* head = &**result;
  if (head->status < 100 || head->status > 999 || (head->status >= 102 && head->status < 200) ||
      head->status == 100) {
    __builtin_trap();  // an informational or out-of-range status must never be final
  }
  HttpRequest current{
      "POST", *smsotp::gateway::url::parse("https://gw.example:8443/a/b?q#f"), {}, "{}"};
  current.headers.append("authorization", "Basic x");
  std::vector<smsotp::gateway::url::Url> visited;
  const RedirectStep step = next_redirect(current, head->status, head->location, visited);
  if (const auto* next = std::get_if<HttpRequest>(&step)) {
    const smsotp::gateway::url::Url& target = next->url;
    if (target.scheme != "http" && target.scheme != "https") __builtin_trap();
    for (const auto& h : next->headers.entries()) {
      if (!is_valid_header_value(h.value)) __builtin_trap();  // nothing unsendable goes on
    }
  }
  return 0;
}

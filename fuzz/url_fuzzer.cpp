// Parses arbitrary bytes, alone and against a fixed base; a parsed URL's href must parse back to
// the same URL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "gateway/url/percent_encoding.h"
#include "gateway/url/url_parser.h"

namespace {

void check_idempotent(const smsotp::gateway::url::Url& url) {
  const std::string href = url.href();
  const auto again = smsotp::gateway::url::parse(href);
  if (!again || !(*again == url) || again->href() != href) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static const smsotp::gateway::url::Url base =
      *smsotp::gateway::url::parse("https://user:pw@gw.example:8443/api/v1/send?x=1#f");
  if (const auto url = smsotp::gateway::url::parse(input)) check_idempotent(*url);
  if (const auto url = smsotp::gateway::url::parse(input, &base)) check_idempotent(*url);
  (void)smsotp::gateway::url::percent_decode(input);
  return 0;
}

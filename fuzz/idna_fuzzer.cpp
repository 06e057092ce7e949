// domain_to_ascii must not crash on any input and must agree with ICU on every one whose
// characters have the same data in ICU's Unicode version as in ours.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "gateway/url/idna/domain_to_ascii.h"
#include "idna/icu_oracle.h"

namespace {

// ICU's Punycode stops at 200 code points a label, a limit of its own that UTS #46 does not
// have. Such a label encodes to more than 204 characters, so only then can ICU's refusal be its
// limit rather than a disagreement.
bool has_label_beyond_icu_limit(std::string_view ascii) {
  for (std::size_t start = 0;;) {
    const std::size_t end = ascii.find('.', start);
    const std::string_view label = ascii.substr(start, end - start);
    if (label.size() > 204 && label.starts_with("xn--")) return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const smsotp::gateway::url::idna::testing::IcuOracle icu;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto ours = smsotp::gateway::url::idna::domain_to_ascii(input);
  const auto theirs = icu.to_ascii(input);
  if (ours != theirs) {
    if (smsotp::gateway::url::idna::testing::holds_change_since_15_0(input)) return 0;
    if (ours && !theirs && has_label_beyond_icu_limit(*ours)) return 0;
    std::fprintf(stderr, "disagreement: ours %s, ICU %s\n", ours ? ours->c_str() : "(error)",
                 theirs ? theirs->c_str() : "(error)");
    std::abort();
  }
  return 0;
}

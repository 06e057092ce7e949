#pragma once
// ICU's UTS #46 processing set to the options of domain_to_ascii, as the reference that the
// differential test and the fuzzer compare with. ICU belongs to the tests only. Debian 12's ICU
// is at Unicode 15.0, older than our tables: a host that holds a character whose data changed
// since then is no comparison (holds_change_since_15_0).

#include <unicode/uidna.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "changed_characters.h"
#include "gateway/url/idna/punycode.h"

namespace smsotp::gateway::url::idna::testing {

// ICU records these for checks that domain_to_ascii's options switch off: CheckHyphens (the
// three hyphen errors) and VerifyDnsLength (empty labels and the label and domain lengths).
inline constexpr std::uint32_t ignored_icu_errors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

class IcuOracle {
 public:
  IcuOracle() {
    UErrorCode status = U_ZERO_ERROR;
    idna_ = uidna_openUTS46(
        UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
    if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
  }
  ~IcuOracle() { uidna_close(idna_); }
  IcuOracle(const IcuOracle&) = delete;
  IcuOracle& operator=(const IcuOracle&) = delete;

  // The ASCII form, or nullopt when ICU records an error that applies.
  std::optional<std::string> to_ascii(std::string_view domain) const {
    std::string out(domain.size() * 4 + 64, '\0');
    for (;;) {
      UErrorCode status = U_ZERO_ERROR;
      UIDNAInfo info = UIDNA_INFO_INITIALIZER;
      const std::int32_t length =
          uidna_nameToASCII_UTF8(idna_, domain.data(), static_cast<std::int32_t>(domain.size()),
                                 out.data(), static_cast<std::int32_t>(out.size()), &info, &status);
      if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(static_cast<std::size_t>(length));
        continue;
      }
      if (U_FAILURE(status) || (info.errors & ~ignored_icu_errors) != 0) return std::nullopt;
      out.resize(static_cast<std::size_t>(length));
      if ((info.errors & UIDNA_ERROR_HYPHEN_3_4) != 0 && decodes_to_ace_label(out)) {
        return std::nullopt;
      }
      return out;
    }
  }

 private:
  // ICU predates the rule that, with the hyphen checks off, a label must not decode to one that
  // starts with "xn--"; it reports such a label only as a hyphen error, which the options ignore.
  static bool decodes_to_ace_label(std::string_view ascii) {
    bool found = false;
    for_each_label(ascii, [&](std::string_view label) {
      std::u32string decoded;
      found =
          found || (label.starts_with("xn--") &&
                    smsotp::gateway::url::idna::punycode_decode(to_u32(label.substr(4)), decoded) &&
                    decoded.starts_with(U"xn--"));
    });
    return found;
  }

  UIDNA* idna_ = nullptr;
};

}  // namespace smsotp::gateway::url::idna::testing

/*
 * Looks for mistakes in a request's parts and gathers one text per finding. request_warnings()
 * runs the checks in a fixed order over one shared vector; a finding in one check does not stop
 * the next, so several mistakes are all reported in one run. The texts describe the credential and
 * the URL values without quoting them, while a malformed mobile number is quoted.
 */
#include "main/request_warnings.h"

#include "common/ascii.h"
#include "common/base64.h"
#include "common/e164.h"
#include "common/quoted.h"

namespace smsotp {

namespace {

constexpr std::string_view kBasicPrefix = "Basic ";

void check_auth(std::string_view auth, std::vector<std::string>& found) {
  if (auth.empty()) {
    found.emplace_back("Auth is missing or empty: the gateway refuses a request without it");
    return;
  }
  // Case is ignored, so "basic " is caught as well as "Basic ".
  if (auth.size() >= kBasicPrefix.size() &&
      ascii::equals_ignoring_case(auth.substr(0, kBasicPrefix.size()), kBasicPrefix)) {
    found.emplace_back(
        "Auth begins with \"Basic \", which smsotp writes itself: the header would read "
        "\"Basic Basic ...\"; leave the prefix out");
    // The rest is still checked without the prefix, so one value can give two findings: "Basic
    // dXNlcg==" is reported for its prefix and then, as it decodes to "user", for the missing ":".
    auth.remove_prefix(kBasicPrefix.size());
  }
  const auto decoded = base64_decode_exact(auth);
  if (!decoded) {
    found.emplace_back(
        "Auth is not Base64: it must hold the Base64 form of user:password, as the gateway "
        "expects after \"Basic \"");
  } else if (decoded->find(':') == std::string::npos) {
    found.emplace_back(
        "Auth decodes to a text without \":\": it must hold the Base64 form of user:password");
  }
}

void check_recipient(std::string_view recipient, std::vector<std::string>& found) {
  if (recipient.empty()) {
    found.emplace_back("the mobile number is empty");
  } else if (!is_e164(recipient)) {
    found.emplace_back("the mobile number " + quoted_escaping_controls(recipient) +
                       " is not in E.164 form (\"+\" and 8 to 15 digits)");
  }
}

// HostURL and ApiURL are joined as written; neither value is shown, as HostURL may hold a
// password.
void check_join(const config::Settings& settings, std::vector<std::string>& found) {
  // With either value empty there is no join to judge, so no finding is made here.
  if (settings.HostURL.empty() || settings.ApiURL.empty()) return;
  const bool host_slash = settings.HostURL.ends_with('/');
  const bool api_slash = settings.ApiURL.starts_with('/');
  // "host" and "send" would join to "hostsend", and "host/" and "/send" to "host//send". Exactly
  // one slash between them gives no finding.
  if (!host_slash && !api_slash) {
    found.emplace_back(
        "HostURL does not end in \"/\" and ApiURL does not begin with one: they are joined as "
        "written, so the path runs into the host or the path before it");
  } else if (host_slash && api_slash) {
    found.emplace_back(
        "HostURL ends in \"/\" and ApiURL begins with one: the request's path holds \"//\"");
  }
}

// A blank before ";" or "#" is how an inline comment is written where the file allows them;
// here the comment becomes part of the value.
void check_inline_comments(const config::Settings& settings, std::vector<std::string>& found) {
  const std::pair<const char*, const std::string*> values[] = {
      {"CompanyName", &settings.CompanyName}, {"Auth", &settings.Auth},
      {"HostURL", &settings.HostURL},         {"ApiURL", &settings.ApiURL},
      {"PromptClose", &settings.PromptClose},
  };
  for (const auto& [key, value] : values) {
    // Starts at 1 because the test looks at the character before. A ";" that opens the value is
    // therefore not reported, and an empty value is passed over.
    for (std::size_t at = 1; at < value->size(); ++at) {
      const char c = (*value)[at];
      const char before = (*value)[at - 1];
      if ((c == ';' || c == '#') && (before == ' ' || before == '\t')) {
        found.push_back(std::string("the value of ") + key + " holds \" " + c +
                        "\": an inline comment is not a comment in this file but part of the "
                        "value");
        // One finding per key: "a ;b #c" is reported for its ";" alone.
        break;
      }
    }
  }
}

}  // namespace

std::vector<std::string> request_warnings(const config::Settings& settings,
                                          std::string_view recipient, std::string_view text) {
  std::vector<std::string> found;
  check_auth(settings.Auth, found);
  check_recipient(recipient, found);
  check_join(settings, found);
  check_inline_comments(settings, found);
  if (text.empty()) found.emplace_back("the text is empty");
  return found;
}

}  // namespace smsotp

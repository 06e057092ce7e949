#include "gateway/client_error.h"

#include <fmt/format.h>

#include "common/quoted.h"
#include "platform/os_error.h"

namespace smsotp::gateway {

namespace {

std::string_view kind_text(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kBuilder:
      return "builder error";
    case ErrorKind::kRequest:
      return "error sending request";
    case ErrorKind::kRedirect:
      return "error following redirect";
  }
  return "";
}

std::string_view kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kBuilder:
      return "Builder";
    case ErrorKind::kRequest:
      return "Request";
    case ErrorKind::kRedirect:
      return "Redirect";
  }
  return "";
}

std::string optional_quoted(const std::optional<std::string>& text) {
  return text ? "Some(" + quoted_escaping_controls(*text) + ")" : "None";
}

std::string host_dump(const std::optional<url::Host>& host) {
  if (!host || host->kind == url::HostKind::kEmpty) return "None";
  switch (host->kind) {
    case url::HostKind::kIpv4:
      return "Some(Ipv4(" + host->text + "))";
    case url::HostKind::kIpv6:
      return "Some(Ipv6(" + host->text + "))";
    default:
      return "Some(Domain(" + quoted_escaping_controls(host->text) + "))";
  }
}

// A URL as every text shows it: a password, which a URL keeps when its user name cannot go into
// the authorization header, is never shown; "***" stands in its place.
url::Url shown(url::Url u) {
  if (!u.password.empty()) u.password = "***";
  return u;
}

std::string url_dump(const url::Url& u) {
  const std::optional<std::string> password =
      u.password.empty() ? std::nullopt : std::optional<std::string>(u.password);
  return fmt::format(
      "Url {{ scheme: {}, cannot_be_a_base: {}, username: {}, password: {}, host: {}, port: {}, "
      "path: {}, query: {}, fragment: {} }}",
      quoted_escaping_controls(u.scheme), u.cannot_be_a_base, quoted_escaping_controls(u.username),
      optional_quoted(password), host_dump(u.host),
      u.port ? fmt::format("Some({})", *u.port) : "None", quoted_escaping_controls(u.path),
      optional_quoted(u.query), optional_quoted(u.fragment));
}

std::string cause_dump(const ErrorCause& cause) {
  std::string out = cause.dump_head;
  if (cause.source) {
    out += ", ";
    out += cause_dump(*cause.source);
  }
  out += cause.dump_tail;
  return out;
}

}  // namespace

CausePtr make_cause(std::string text, std::string dump_head, std::string dump_tail,
                    CausePtr source) {
  return std::make_shared<const ErrorCause>(
      ErrorCause{std::move(text), std::move(dump_head), std::move(dump_tail), std::move(source)});
}

CausePtr url_fault_cause(url::UrlFault fault) {
  return make_cause(std::string(url::fault_text(fault)), std::string(url::fault_name(fault)));
}

CausePtr scheme_not_allowed_cause() {
  return make_cause("URL scheme is not allowed", "BadScheme");
}

CausePtr too_many_redirects_cause() {
  return make_cause("too many redirects", "TooManyRedirects");
}

CausePtr os_error_cause(int code) {
  const std::string text = platform::os_error_text(code);
  const std::string message = text.substr(0, text.rfind(" (os error "));
  return make_cause(text,
                    fmt::format("Os {{ code: {}, kind: {}, message: {} }}", code,
                                platform::os_error_kind(code), quoted_escaping_controls(message)));
}

std::string one_line_text(const ClientError& error) {
  std::string out(kind_text(error.kind));
  if (error.url) out += " for url (" + shown(*error.url).href() + ")";
  for (const ErrorCause* cause = error.source.get(); cause; cause = cause->source.get()) {
    out += ": ";
    out += cause->text;
  }
  return out;
}

std::string detailed_text(const ClientError& error) {
  std::string out = "ClientError { kind: ";
  out += kind_name(error.kind);
  if (error.url) out += ", url: " + url_dump(shown(*error.url));
  if (error.source) out += ", source: " + cause_dump(*error.source);
  out += " }";
  return out;
}

}  // namespace smsotp::gateway

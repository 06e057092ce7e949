/*
 * Renders a failed exchange in two forms: a single line for the operator and a nested dump that
 * shows the structure of the error. Both walk the same chain of causes through two parallel
 * overload sets, text_of and dump_of, where a link that holds another calls the overload for what
 * it holds. The wording for enumerated failures comes from constant tables indexed by enumerator,
 * whose completeness and order are checked at compile time. The public functions at the end start
 * the walk, and for a ClientError they put the kind and the URL, with its password masked, in
 * front of the cause.
 */
#include "gateway/failure_texts.h"

#include <fmt/format.h>

#include <array>
#include <boost/asio/error.hpp>
#include <cstddef>
#include <string_view>

#include "common/quoted.h"
#include "platform/os_error.h"

namespace smsotp::gateway {

namespace {

// A failure's text as the operator reads it, and its name as the detailed text shows it.
template <class E>
struct Row {
  // Read only by the compile-time check in one_row_each; the lookup in row goes by position and
  // does not compare it.
  E value;
  std::string_view text;
  std::string_view name;
};

// A failure whose detailed text quotes its text instead of naming it.
template <class E>
struct TextRow {
  E value;
  std::string_view text;
};

// Row i is enumerator i, for every enumerator up to kLast and no further: so each has one row.
template <class R, std::size_t N>
constexpr bool one_row_each(const std::array<R, N>& rows) {
  // kLast is the last enumerator itself, not a count, hence the + 1: three rows need a kLast of 2.
  // A new enumerator must therefore also move kLast. If it does not, the assertion still passes
  // and the new value reads as empty text.
  if (N != static_cast<std::size_t>(decltype(R::value)::kLast) + 1) return false;
  for (std::size_t i = 0; i < N; ++i) {
    if (static_cast<std::size_t>(rows[i].value) != i) return false;
  }
  return true;
}

// A value outside its enumeration (only a cast could make one) reads as empty.
template <class R, std::size_t N>
const R& row(const std::array<R, N>& rows, decltype(R::value) value) {
  // Static because a reference to it is returned and must outlive the call.
  static constexpr R kNone{};
  // A negative value turns into a very large index here, so the single comparison below covers
  // both ends of the range.
  const auto index = static_cast<std::size_t>(value);
  return index < N ? rows[index] : kNone;
}

constexpr auto kErrorKinds = std::to_array<Row<ErrorKind>>({
    {ErrorKind::kBuilder, "builder error", "Builder"},
    {ErrorKind::kRequest, "error sending request", "Request"},
    {ErrorKind::kRedirect, "error following redirect", "Redirect"},
});
// Fails the build when a row is missing, surplus or out of order, which would otherwise pair a
// failure with another one's words.
static_assert(one_row_each(kErrorKinds));

constexpr auto kSendRefusals = std::to_array<Row<SendRefusal>>({
    {SendRefusal::kSchemeNotAllowed, "URL scheme is not allowed", "BadScheme"},
    {SendRefusal::kTooManyRedirects, "too many redirects", "TooManyRedirects"},
    {SendRefusal::kTimedOut, "operation timed out", "TimedOut"},
});
static_assert(one_row_each(kSendRefusals));

constexpr auto kUrlFaults = std::to_array<Row<url::UrlFault>>({
    {url::UrlFault::kRelativeUrlWithoutBase, "relative URL without a base",
     "RelativeUrlWithoutBase"},
    {url::UrlFault::kRelativeUrlWithCannotBeABaseBase, "relative URL with a cannot-be-a-base base",
     "RelativeUrlWithCannotBeABaseBase"},
    {url::UrlFault::kEmptyHost, "empty host", "EmptyHost"},
    {url::UrlFault::kInvalidInternationalDomainName, "invalid international domain name",
     "IdnaError"},
    {url::UrlFault::kInvalidPort, "invalid port number", "InvalidPort"},
    {url::UrlFault::kInvalidIpv4Address, "invalid IPv4 address", "InvalidIpv4Address"},
    {url::UrlFault::kInvalidIpv6Address, "invalid IPv6 address", "InvalidIpv6Address"},
    {url::UrlFault::kInvalidDomainCharacter, "invalid domain character", "InvalidDomainCharacter"},
});
static_assert(one_row_each(kUrlFaults));

constexpr auto kHeadFaults = std::to_array<Row<HeadFault>>({
    {HeadFault::kClosedEarly, "connection closed before message completed", "IncompleteMessage"},
    {HeadFault::kBadStatus, "invalid HTTP status-code parsed", "Parse(Status)"},
    {HeadFault::kBadVersion, "invalid HTTP version parsed", "Parse(Version)"},
    {HeadFault::kBadHeader, "invalid HTTP header parsed", "Parse(Header)"},
    {HeadFault::kTooLarge, "message head is too large", "Parse(TooLarge)"},
});
static_assert(one_row_each(kHeadFaults));

constexpr auto kConnectSteps = std::to_array<TextRow<ConnectStep>>({
    {ConnectStep::kResolve, "dns error"},
    {ConnectStep::kConnect, "tcp connect error"},
    {ConnectStep::kOpenSocket, "tcp open error"},
});
static_assert(one_row_each(kConnectSteps));

constexpr auto kTunnelRefusals = std::to_array<TextRow<proxy::TunnelRefusal>>({
    {proxy::TunnelRefusal::kAuthenticationRequired, "proxy authentication required"},
    {proxy::TunnelRefusal::kUnsuccessful, "unsuccessful tunnel"},
    {proxy::TunnelRefusal::kHeadersTooLong, "proxy headers too long for tunnel"},
    {proxy::TunnelRefusal::kUnexpectedEof, "unexpected eof while tunneling"},
});
static_assert(one_row_each(kTunnelRefusals));

// The failures of a cause chain's inner links.
constexpr std::string_view kConnectText = "error trying to connect";
constexpr std::string_view kConnectionText = "connection error";
constexpr std::string_view kEofText = "unexpected end of file";

// Each link of a cause chain gives its one-line text, with the texts below it after ": ", and
// its dump, with the dump below it inside.

// An error code: the system's as "message (os error N)", the end of the stream in its own
// words, any other with its category's message.
std::string text_of(const boost::system::error_code& error) {
  // System errors are worded by the platform helper, and the dump below relies on the shape of
  // that wording when it takes the number off again.
  if (error.category() == boost::system::system_category()) {
    return platform::os_error_text(error.value());
  }
  // Asio keeps eof in a category of its own rather than the system's, so the test above does not
  // catch it.
  if (error == boost::asio::error::eof) return std::string(kEofText);
  return error.message();
}

std::string dump_of(const boost::system::error_code& error) {
  if (error.category() == boost::system::system_category()) {
    const int code = error.value();
    const std::string text = platform::os_error_text(code);
    // The code has its own field in the dump, so the suffix is cut from the message: on Linux
    // "Connection refused (os error 111)" leaves "Connection refused" beside code 111. The search
    // runs from the end, so only the last such suffix goes. If there is none, rfind gives npos and
    // substr keeps the whole text.
    const std::string message = text.substr(0, text.rfind(" (os error "));
    return fmt::format("Os {{ code: {}, kind: {}, message: {} }}", code,
                       platform::os_error_kind(code), quoted_escaping_controls(message));
  }
  if (error == boost::asio::error::eof) return "UnexpectedEof";
  return fmt::format("Error {{ category: {}, code: {}, message: {} }}",
                     quoted_escaping_controls(error.category().name()), error.value(),
                     quoted_escaping_controls(error.message()));
}

// The reason shared by both forms; when the library gave none, the bare code stands in, so that
// the text is not left blank.
std::string library_reason(const tls::LibraryFailure& failure) {
  return failure.reason ? *failure.reason : fmt::format("TLS error {}", failure.code);
}

std::string text_of(const tls::LibraryFailure& failure) {
  std::string text = library_reason(failure);
  if (failure.certificate) text += ": " + failure.certificate->text;
  return text;
}

// The certificate's verdict is a second item inside the same Ssl(...), present only when the
// failure carries one. The closing parenthesis is added last for that reason.
std::string dump_of(const tls::LibraryFailure& failure) {
  std::string dump = fmt::format("Ssl(Error {{ library: {}, reason: {} }}",
                                 quoted_escaping_controls(failure.library),
                                 quoted_escaping_controls(library_reason(failure)));
  if (failure.certificate) {
    dump += fmt::format(", X509VerifyResult {{ code: {}, error: {} }}", failure.certificate->code,
                        quoted_escaping_controls(failure.certificate->text));
  }
  return dump + ")";
}

// The step comes first and the error after it, as in "tcp connect error: Connection refused (os
// error 111)" for kConnect.
std::string text_of(const SocketFailure& failure) {
  return fmt::format("{}: {}", row(kConnectSteps, failure.step).text, text_of(failure.error));
}

std::string dump_of(const SocketFailure& failure) {
  return fmt::format("ConnectError({}, {})",
                     quoted_escaping_controls(row(kConnectSteps, failure.step).text),
                     dump_of(failure.error));
}

std::string text_of(proxy::TunnelRefusal refusal) {
  return std::string(row(kTunnelRefusals, refusal).text);
}

std::string dump_of(proxy::TunnelRefusal refusal) {
  return fmt::format("Tunnel({})", quoted_escaping_controls(row(kTunnelRefusals, refusal).text));
}

std::string text_of(HeadFault fault) {
  return std::string(row(kHeadFaults, fault).text);
}

std::string dump_of(HeadFault fault) {
  return fmt::format("HttpError({})", row(kHeadFaults, fault).name);
}

std::string text_of(url::UrlFault fault) {
  return std::string(row(kUrlFaults, fault).text);
}

std::string dump_of(url::UrlFault fault) {
  return std::string(row(kUrlFaults, fault).name);
}

std::string text_of(SendRefusal refusal) {
  return std::string(row(kSendRefusals, refusal).text);
}

std::string dump_of(SendRefusal refusal) {
  return std::string(row(kSendRefusals, refusal).name);
}

// The links that hold others.
std::string text_of(const NoConnection& failure);
std::string dump_of(const NoConnection& failure);
std::string text_of(const TransferFailure& failure);
std::string dump_of(const TransferFailure& failure);

// The overloads for the alternatives must be declared above this template. A call inside it finds
// only what was declared before it or what argument-dependent lookup adds, and that lookup does
// not reach into the unnamed namespace. This is why the two holding links are declared ahead of
// their definitions, and a new alternative needs its own text_of and dump_of up there too.
template <class... Alternatives>
std::string text_of(const std::variant<Alternatives...>& link) {
  return std::visit([](const auto& alternative) { return text_of(alternative); }, link);
}

template <class... Alternatives>
std::string dump_of(const std::variant<Alternatives...>& link) {
  return std::visit([](const auto& alternative) { return dump_of(alternative); }, link);
}

// Adds one level and leaves the rest to the reason. A SocketFailure in that place reads "error
// trying to connect: tcp connect error: ..." followed by the error's own text.
std::string text_of(const NoConnection& failure) {
  return fmt::format("{}: {}", kConnectText, text_of(failure.reason));
}

std::string dump_of(const NoConnection& failure) {
  return fmt::format("HttpError(Connect, {})", dump_of(failure.reason));
}

std::string text_of(const TransferFailure& failure) {
  return fmt::format("{}: {}", kConnectionText, text_of(failure.error));
}

// Differs from a failed connection in the dump by Io instead of Connect, so the two can be told
// apart even when the error inside is the same.
std::string dump_of(const TransferFailure& failure) {
  return fmt::format("HttpError(Io, {})", dump_of(failure.error));
}

// Absent and empty stay distinct: a URL with an empty query shows Some(...) around an empty
// string, one with no query shows None.
std::string optional_quoted(const std::optional<std::string>& text) {
  return text ? "Some(" + quoted_escaping_controls(*text) + ")" : "None";
}

std::string host_dump(const std::optional<url::Host>& host) {
  // A host that is present but empty reads the same as no host at all.
  if (!host || host->kind == url::HostKind::kEmpty) return "None";
  switch (host->kind) {
    case url::HostKind::kIpv4:
      return "Some(Ipv4(" + host->text + "))";
    case url::HostKind::kIpv6:
      return "Some(Ipv6(" + host->text + "))";
    // Any kind not named above is shown as a domain, so a new HostKind would land here without an
    // error. The text is quoted and escaped, unlike the two address forms.
    default:
      return "Some(Domain(" + quoted_escaping_controls(host->text) + "))";
  }
}

// A URL as every text shows it: a password, which a URL keeps when its user name cannot go into
// the authorization header, is never shown; "***" stands in its place.
url::Url shown(url::Url u) {
  // The parameter is a copy, so the mask does not reach the URL inside the caller's error. An
  // empty password is left alone, which lets the dump show None for it. shown_url in
  // exchange_trace.cpp applies the same mask and should change along with this.
  if (!u.password.empty()) u.password = "***";
  return u;
}

// Prints the password it is given, so the URL must have gone through shown first, as detailed_text
// does.
std::string url_dump(const url::Url& u) {
  const std::optional<std::string> password =
      u.password.empty() ? std::nullopt : std::optional<std::string>(u.password);
  // In a fmt format string, doubled braces print as single ones. The other pairs are filled by
  // position, so a new field needs its argument at the matching place.
  return fmt::format(
      "Url {{ scheme: {}, cannot_be_a_base: {}, username: {}, password: {}, host: {}, port: {}, "
      "path: {}, query: {}, fragment: {} }}",
      quoted_escaping_controls(u.scheme), u.cannot_be_a_base, quoted_escaping_controls(u.username),
      optional_quoted(password), host_dump(u.host),
      u.port ? fmt::format("Some({})", *u.port) : "None", quoted_escaping_controls(u.path),
      optional_quoted(u.query), optional_quoted(u.fragment));
}

}  // namespace

// The cause alone, without the kind and URL that the overload for ClientError puts in front.
std::string one_line_text(const Cause& cause) {
  return text_of(cause);
}

// The URL and the source are optional, and each brings its own separator. The failure that the
// time limit creates in Ending reads "error sending request for url (...): operation timed out",
// with the URL of the request in flight between the parentheses.
std::string one_line_text(const ClientError& error) {
  std::string out(row(kErrorKinds, error.kind).text);
  if (error.url) out += " for url (" + shown(*error.url).href() + ")";
  if (error.source) out += ": " + text_of(*error.source);
  return out;
}

// The same error in its nested form: the time limit's failure gives kind: Request, then the URL
// field by field, then source: TimedOut. A missing URL or source drops its field altogether
// instead of showing None.
std::string detailed_text(const ClientError& error) {
  std::string out = "ClientError { kind: ";
  out += row(kErrorKinds, error.kind).name;
  if (error.url) out += ", url: " + url_dump(shown(*error.url));
  if (error.source) out += ", source: " + dump_of(*error.source);
  out += " }";
  return out;
}

}  // namespace smsotp::gateway

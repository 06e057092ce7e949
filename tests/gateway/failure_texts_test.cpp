#include "gateway/failure_texts.h"

#include <gtest/gtest.h>

#include <boost/asio/error.hpp>

#include "gateway/url/url_parser.h"
#include "platform/os_error.h"

namespace smsotp::gateway {
namespace {

TEST(ClientErrorText, OneLineAndDetailedShapes) {
  const url::Url gateway = *url::parse("https://gw.example:8443/sms?x#f");
  const std::string url_dump =
      "Url { scheme: \"https\", cannot_be_a_base: false, username: \"\", password: None, "
      "host: Some(Domain(\"gw.example\")), port: Some(8443), path: \"/sms\", "
      "query: Some(\"x\"), fragment: Some(\"f\") }";
  // The system's own text for a refused connection: the shape around it is under test here.
  constexpr int refused = SMSOTP_CONNECTION_REFUSED;
  const std::string refused_text = platform::os_error_text(refused);
  const std::string refused_message = refused_text.substr(0, refused_text.rfind(" (os error "));
  const struct {
    ClientError error;
    std::string one_line;
    std::string detailed;
  } cases[] = {
      {{ErrorKind::kBuilder, std::nullopt, url::UrlFault::kRelativeUrlWithoutBase},
       "builder error: relative URL without a base",
       "ClientError { kind: Builder, source: RelativeUrlWithoutBase }"},
      {{ErrorKind::kBuilder, gateway, SendRefusal::kSchemeNotAllowed},
       "builder error for url (https://gw.example:8443/sms?x#f): URL scheme is not allowed",
       "ClientError { kind: Builder, url: " + url_dump + ", source: BadScheme }"},
      {{ErrorKind::kRedirect, gateway, SendRefusal::kTooManyRedirects},
       "error following redirect for url (https://gw.example:8443/sms?x#f): too many redirects",
       "ClientError { kind: Redirect, url: " + url_dump + ", source: TooManyRedirects }"},
      {{ErrorKind::kRequest, gateway, SendRefusal::kTimedOut},
       "error sending request for url (https://gw.example:8443/sms?x#f): operation timed out",
       "ClientError { kind: Request, url: " + url_dump + ", source: TimedOut }"},
      {{ErrorKind::kRequest, gateway,
        NoConnection{
            SocketFailure{ConnectStep::kConnect,
                          boost::system::error_code(refused, boost::system::system_category())}}},
       "error sending request for url (https://gw.example:8443/sms?x#f): error trying to "
       "connect: tcp connect error: " +
           refused_text,
       "ClientError { kind: Request, url: " + url_dump +
           ", source: HttpError(Connect, ConnectError(\"tcp connect error\", Os { code: " +
           std::to_string(refused) + ", kind: ConnectionRefused, message: \"" + refused_message +
           "\" })) }"},
      {{ErrorKind::kRequest, gateway,
        NoConnection{proxy::TunnelFailure(proxy::TunnelRefusal::kUnsuccessful)}},
       "error sending request for url (https://gw.example:8443/sms?x#f): error trying to "
       "connect: unsuccessful tunnel",
       "ClientError { kind: Request, url: " + url_dump +
           ", source: HttpError(Connect, Tunnel(\"unsuccessful tunnel\")) }"},
      {{ErrorKind::kRequest, std::nullopt, HeadFault::kTooLarge},
       "error sending request: message head is too large",
       "ClientError { kind: Request, source: HttpError(Parse(TooLarge)) }"},
      {{ErrorKind::kRequest, std::nullopt, std::nullopt},
       "error sending request",
       "ClientError { kind: Request }"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(one_line_text(c.error), c.one_line);
    EXPECT_EQ(detailed_text(c.error), c.detailed);
  }
}

// Every failure's one-line text and its dump, as the detailed text shows it below `source`.
TEST(ClientErrorText, EachCauseReadsAsOperatorsSeeIt) {
  namespace asio = boost::asio;
  using proxy::TunnelFailure;
  using proxy::TunnelRefusal;
  using tls::HandshakeFailure;
  using tls::LibraryFailure;
  const auto connect = [](auto reason) -> Cause { return NoConnection{std::move(reason)}; };
  const LibraryFailure expired{167772294, "SSL routines", "certificate verify failed",
                               LibraryFailure::CertificateVerdict{10, "certificate has expired"}};
  const struct {
    Cause cause;
    std::string text;
    std::string dump;
  } cases[] = {
      {url::UrlFault::kRelativeUrlWithoutBase, "relative URL without a base",
       "RelativeUrlWithoutBase"},
      {url::UrlFault::kRelativeUrlWithCannotBeABaseBase,
       "relative URL with a cannot-be-a-base base", "RelativeUrlWithCannotBeABaseBase"},
      {url::UrlFault::kEmptyHost, "empty host", "EmptyHost"},
      {url::UrlFault::kInvalidInternationalDomainName, "invalid international domain name",
       "IdnaError"},
      {url::UrlFault::kInvalidPort, "invalid port number", "InvalidPort"},
      {url::UrlFault::kInvalidIpv4Address, "invalid IPv4 address", "InvalidIpv4Address"},
      {url::UrlFault::kInvalidIpv6Address, "invalid IPv6 address", "InvalidIpv6Address"},
      {url::UrlFault::kInvalidDomainCharacter, "invalid domain character",
       "InvalidDomainCharacter"},
      {SendRefusal::kSchemeNotAllowed, "URL scheme is not allowed", "BadScheme"},
      {SendRefusal::kTooManyRedirects, "too many redirects", "TooManyRedirects"},
      {SendRefusal::kTimedOut, "operation timed out", "TimedOut"},
      {HeadFault::kClosedEarly, "connection closed before message completed",
       "HttpError(IncompleteMessage)"},
      {HeadFault::kBadStatus, "invalid HTTP status-code parsed", "HttpError(Parse(Status))"},
      {HeadFault::kBadVersion, "invalid HTTP version parsed", "HttpError(Parse(Version))"},
      {HeadFault::kBadHeader, "invalid HTTP header parsed", "HttpError(Parse(Header))"},
      {HeadFault::kTooLarge, "message head is too large", "HttpError(Parse(TooLarge))"},
      {connect(SocketFailure{ConnectStep::kResolve, asio::error::already_open}),
       "error trying to connect: dns error: Already open",
       "HttpError(Connect, ConnectError(\"dns error\", Error { category: \"asio.misc\", code: 1, "
       "message: \"Already open\" }))"},
      {connect(SocketFailure{ConnectStep::kOpenSocket, asio::error::eof}),
       "error trying to connect: tcp open error: unexpected end of file",
       "HttpError(Connect, ConnectError(\"tcp open error\", UnexpectedEof))"},
      {connect(TunnelFailure(TunnelRefusal::kAuthenticationRequired)),
       "error trying to connect: proxy authentication required",
       "HttpError(Connect, Tunnel(\"proxy authentication required\"))"},
      {connect(TunnelFailure(TunnelRefusal::kHeadersTooLong)),
       "error trying to connect: proxy headers too long for tunnel",
       "HttpError(Connect, Tunnel(\"proxy headers too long for tunnel\"))"},
      {connect(TunnelFailure(TunnelRefusal::kUnexpectedEof)),
       "error trying to connect: unexpected eof while tunneling",
       "HttpError(Connect, Tunnel(\"unexpected eof while tunneling\"))"},
      {connect(TunnelFailure(asio::error::eof)), "error trying to connect: unexpected end of file",
       "HttpError(Connect, UnexpectedEof)"},
      {connect(HandshakeFailure(expired)),
       "error trying to connect: certificate verify failed: certificate has expired",
       "HttpError(Connect, Ssl(Error { library: \"SSL routines\", reason: \"certificate verify "
       "failed\" }, X509VerifyResult { code: 10, error: \"certificate has expired\" }))"},
      {connect(HandshakeFailure(LibraryFailure{4242, "", std::nullopt, std::nullopt})),
       "error trying to connect: TLS error 4242",
       "HttpError(Connect, Ssl(Error { library: \"\", reason: \"TLS error 4242\" }))"},
      {connect(HandshakeFailure(boost::system::error_code(asio::error::eof))),
       "error trying to connect: unexpected end of file", "HttpError(Connect, UnexpectedEof)"},
      {TransferFailure{asio::error::eof}, "connection error: unexpected end of file",
       "HttpError(Io, UnexpectedEof)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(one_line_text(c.cause), c.text);
    EXPECT_EQ(one_line_text(ClientError{ErrorKind::kRequest, std::nullopt, c.cause}),
              "error sending request: " + c.text);
    EXPECT_EQ(detailed_text(ClientError{ErrorKind::kRequest, std::nullopt, c.cause}),
              "ClientError { kind: Request, source: " + c.dump + " }");
  }
}

TEST(ClientErrorText, PasswordNeverShows) {
  const struct {
    std::string url, one_line_url, user_and_password;
  } cases[] = {
      {"http://%FF:s%3Acret@gw.example/", "http://%FF:***@gw.example/",
       "username: \"%FF\", password: Some(\"***\")"},
      {"http://:secret@gw.example/", "http://:***@gw.example/",
       "username: \"\", password: Some(\"***\")"},
      {"http://%FF@gw.example/", "http://%FF@gw.example/", "username: \"%FF\", password: None"},
  };
  for (const auto& c : cases) {
    const ClientError error{ErrorKind::kRequest, *url::parse(c.url), std::nullopt};
    EXPECT_EQ(one_line_text(error), "error sending request for url (" + c.one_line_url + ")");
    const std::string detailed = detailed_text(error);
    EXPECT_NE(detailed.find(c.user_and_password), std::string::npos) << detailed;
    EXPECT_EQ(detailed.find("cret"), std::string::npos) << detailed;
  }
}

}  // namespace
}  // namespace smsotp::gateway

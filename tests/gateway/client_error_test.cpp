#include "gateway/client_error.h"

#include <gtest/gtest.h>

#include "gateway/transport_error.h"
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
      {{ErrorKind::Builder, std::nullopt,
        url_fault_cause(url::UrlFault::relative_url_without_base)},
       "builder error: relative URL without a base",
       "ClientError { kind: Builder, source: RelativeUrlWithoutBase }"},
      {{ErrorKind::Builder, gateway, scheme_not_allowed_cause()},
       "builder error for url (https://gw.example:8443/sms?x#f): URL scheme is not allowed",
       "ClientError { kind: Builder, url: " + url_dump + ", source: BadScheme }"},
      {{ErrorKind::Redirect, gateway, too_many_redirects_cause()},
       "error following redirect for url (https://gw.example:8443/sms?x#f): too many redirects",
       "ClientError { kind: Redirect, url: " + url_dump + ", source: TooManyRedirects }"},
      {{ErrorKind::Request, gateway,
        connect_failure(
            connector_cause("tcp connect error",
                            boost::system::error_code(refused, boost::system::system_category())))},
       "error sending request for url (https://gw.example:8443/sms?x#f): error trying to "
       "connect: tcp connect error: " +
           refused_text,
       "ClientError { kind: Request, url: " + url_dump +
           ", source: HttpError(Connect, ConnectError(\"tcp connect error\", Os { code: " +
           std::to_string(refused) + ", kind: ConnectionRefused, message: \"" + refused_message +
           "\" })) }"},
      {{ErrorKind::Request, gateway, connect_failure(tunnel_cause("unsuccessful tunnel"))},
       "error sending request for url (https://gw.example:8443/sms?x#f): error trying to "
       "connect: unsuccessful tunnel",
       "ClientError { kind: Request, url: " + url_dump +
           ", source: HttpError(Connect, Tunnel(\"unsuccessful tunnel\")) }"},
      {{ErrorKind::Request, std::nullopt, head_fault_cause(HeadFault::too_large)},
       "error sending request: message head is too large",
       "ClientError { kind: Request, source: HttpError(Parse(TooLarge)) }"},
      {{ErrorKind::Request, std::nullopt, nullptr},
       "error sending request",
       "ClientError { kind: Request }"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(one_line_text(c.error), c.one_line);
    EXPECT_EQ(detailed_text(c.error), c.detailed);
  }
}

TEST(ClientErrorText, QuotedEscapesWhatWouldBreakTheLine) {
  EXPECT_EQ(quoted("a\"b\\c\nd\te\x01\x7F\xC3\xA9"),
            "\"a\\\"b\\\\c\\nd\\te\\u{1}\\u{7f}\xC3\xA9\"");
}

}  // namespace
}  // namespace smsotp::gateway

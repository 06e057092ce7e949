#include "gateway/client_error.h"

#include <gtest/gtest.h>

#include "gateway/transport_error.h"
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
      {{ErrorKind::kBuilder, std::nullopt, url_fault_cause(url::UrlFault::kRelativeUrlWithoutBase)},
       "builder error: relative URL without a base",
       "ClientError { kind: Builder, source: RelativeUrlWithoutBase }"},
      {{ErrorKind::kBuilder, gateway, scheme_not_allowed_cause()},
       "builder error for url (https://gw.example:8443/sms?x#f): URL scheme is not allowed",
       "ClientError { kind: Builder, url: " + url_dump + ", source: BadScheme }"},
      {{ErrorKind::kRedirect, gateway, too_many_redirects_cause()},
       "error following redirect for url (https://gw.example:8443/sms?x#f): too many redirects",
       "ClientError { kind: Redirect, url: " + url_dump + ", source: TooManyRedirects }"},
      {{ErrorKind::kRequest, gateway,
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
      {{ErrorKind::kRequest, gateway, connect_failure(tunnel_cause("unsuccessful tunnel"))},
       "error sending request for url (https://gw.example:8443/sms?x#f): error trying to "
       "connect: unsuccessful tunnel",
       "ClientError { kind: Request, url: " + url_dump +
           ", source: HttpError(Connect, Tunnel(\"unsuccessful tunnel\")) }"},
      {{ErrorKind::kRequest, std::nullopt, head_fault_cause(HeadFault::kTooLarge)},
       "error sending request: message head is too large",
       "ClientError { kind: Request, source: HttpError(Parse(TooLarge)) }"},
      {{ErrorKind::kRequest, std::nullopt, nullptr},
       "error sending request",
       "ClientError { kind: Request }"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(one_line_text(c.error), c.one_line);
    EXPECT_EQ(detailed_text(c.error), c.detailed);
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
    const ClientError error{ErrorKind::kRequest, *url::parse(c.url), nullptr};
    EXPECT_EQ(one_line_text(error), "error sending request for url (" + c.one_line_url + ")");
    const std::string detailed = detailed_text(error);
    EXPECT_NE(detailed.find(c.user_and_password), std::string::npos) << detailed;
    EXPECT_EQ(detailed.find("cret"), std::string::npos) << detailed;
  }
}

}  // namespace
}  // namespace smsotp::gateway

#include "gateway/send_request.h"

#include <nlohmann/json.hpp>

#include "common/utf8.h"
#include "gateway/url/percent_encoding.h"
#include "gateway/url/url_parser.h"

namespace smsotp::gateway {

namespace {

constexpr std::string_view kJsonUtf8 = "application/json; encoding='utf-8'";

// Takes the user name and password out of the URL when they can stand in an authorization
// header; the header's place is then first, and its value comes from the header list.
void take_out_user_information(url::Url& target, HeaderList& headers) {
  if (target.username.empty() && target.password.empty()) return;
  const std::string username = url::percent_decode(target.username);
  const std::string password = url::percent_decode(target.password);
  if (!utf8::is_valid(username)) return;
  const bool has_password = !target.password.empty() && utf8::is_valid(password);
  if (username.empty() && !has_password) return;
  target.username.clear();
  target.password.clear();
  headers.append("authorization", std::string());
}

}  // namespace

std::string write_json_body(const SendRequest& request) {
  nlohmann::ordered_json destinations = nlohmann::ordered_json::array();
  for (const Destination& d : request.MessageData.Destinations) {
    destinations.push_back(nlohmann::ordered_json{{"Recipient", d.Recipient}});
  }
  const nlohmann::ordered_json body = {
      {"MessageData",
       {{"Message", request.MessageData.Message}, {"Destinations", std::move(destinations)}}}};
  return body.dump();
}

Result<BuiltRequest, std::string> build_send_request(std::string_view request_url,
                                                     std::string_view auth, std::string message,
                                                     std::string recipient) {
  // 1. Header list; the credential is checked before anything else happens.
  std::string authorization = "Basic ";
  authorization.append(auth);
  if (!is_valid_header_value(authorization)) {
    // The credential itself stays out of the message: it is a secret.
    return failure(std::string(
        "failed to parse header value: the Auth setting holds a control character that no "
        "HTTP header value may hold"));
  }
  HeaderList header_list;
  header_list.set("content-type", std::string(kJsonUtf8));
  header_list.set("accept", std::string(kJsonUtf8));
  header_list.set("authorization", std::move(authorization));

  // 2. Body record.
  SendRequest body{{std::move(message), {Destination{std::move(recipient)}}}};

  // 3. Request; a URL that did not parse leaves nothing to send.
  auto target = url::parse(request_url);
  if (!target) return BuiltRequest(failure(target.error()));
  HttpRequest request{"POST", std::move(target).value(), {}, {}};
  take_out_user_information(request.url, request.headers);

  // 4. Header list applied in order, existing names keeping their place.
  for (const Header& h : header_list.entries()) request.headers.set(h.name, h.value);

  // 5. Body.
  request.body = write_json_body(body);
  return BuiltRequest(std::move(request));
}

}  // namespace smsotp::gateway

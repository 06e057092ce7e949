#include "send_check.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "common/ascii.h"

namespace smsotp::sandbox {

namespace {

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

using ascii::equals_ignoring_case;

// The media type is what counts; parameters such as the charset are left to the client.
bool is_json_media_type(std::string_view content_type) {
  return equals_ignoring_case(trim(content_type.substr(0, content_type.find(';'))),
                              "application/json");
}

std::optional<Refusal> check_authorization(std::optional<std::string_view> authorization,
                                           const std::optional<std::string>& credential) {
  if (!authorization) return Refusal{401, "the authorization header is missing"};
  // HTTP drops the blanks around a header value, so "Basic " with an empty credential arrives
  // as "Basic". The scheme name is case-insensitive; the credential is compared exactly.
  const std::string_view value = trim(*authorization);
  const std::string_view scheme = value.substr(0, value.find(' '));
  if (!equals_ignoring_case(scheme, "Basic")) {
    return Refusal{401, "the authorization header must begin with \"Basic \""};
  }
  if (credential && trim(value.substr(scheme.size())) != *credential) {
    return Refusal{401, "the credential is not valid"};
  }
  return std::nullopt;
}

SendVerdict read_body(std::string_view body) {
  using nlohmann::json;
  const json document = json::parse(body, nullptr, false);
  if (document.is_discarded()) return Refusal{400, "the body is not valid JSON"};
  if (!document.is_object()) return Refusal{400, "the body must be a JSON object"};
  const auto data = document.find("MessageData");
  if (data == document.end() || !data->is_object()) {
    return Refusal{400, "MessageData must be an object"};
  }
  const auto message = data->find("Message");
  if (message == data->end() || !message->is_string()) {
    return Refusal{400, "MessageData.Message must be a text"};
  }
  const auto destinations = data->find("Destinations");
  if (destinations == data->end() || !destinations->is_array()) {
    return Refusal{400, "MessageData.Destinations must be a list"};
  }
  if (destinations->empty()) return Refusal{400, "MessageData.Destinations is empty"};
  Submission submission{message->get<std::string>(), {}};
  for (const auto& destination : *destinations) {
    if (!destination.is_object()) {
      return Refusal{400, "each of MessageData.Destinations must be an object"};
    }
    const auto recipient = destination.find("Recipient");
    if (recipient == destination.end() || !recipient->is_string()) {
      return Refusal{400, "each destination's Recipient must be a text"};
    }
    submission.recipients.push_back(recipient->get<std::string>());
  }
  return submission;
}

}  // namespace

SendVerdict check_send(const SendAttempt& attempt, const std::optional<std::string>& credential) {
  if (attempt.method != "POST") return Refusal{400, "the send request must use POST"};
  if (auto refusal = check_authorization(attempt.authorization, credential)) return *refusal;
  if (!attempt.content_type || !is_json_media_type(*attempt.content_type)) {
    return Refusal{400, "the content type must be application/json"};
  }
  return read_body(attempt.body);
}

}  // namespace smsotp::sandbox

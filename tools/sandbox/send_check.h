#pragma once
// What the gateway checks on a send request before it takes the message.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace smsotp::sandbox {

struct SendAttempt {
  std::string_view method;
  std::optional<std::string_view> content_type;
  std::optional<std::string_view> authorization;
  std::string_view body;
};

// One message, addressed to each recipient in the order given.
struct Submission {
  std::string text;
  std::vector<std::string> recipients;
};

struct Refusal {
  unsigned status;    // 400, 401, 405 or 415
  std::string error;  // says what is wrong, for the client
};

using SendVerdict = std::variant<Submission, Refusal>;

// `credential`, when set, is the only value accepted after "Basic ". The checks run in the
// order method, authorization, content type, body, recipient count (at most `max_recipients`),
// and the first failing one answers. Only the text and the recipients are held while the body is
// read, so its size bounds the memory the check takes.
SendVerdict check_send(const SendAttempt& attempt, const std::optional<std::string>& credential,
                       std::size_t max_recipients);

}  // namespace smsotp::sandbox

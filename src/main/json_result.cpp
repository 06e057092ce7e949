#include "main/json_result.h"

#include <nlohmann/json.hpp>

#include "gateway/status_text.h"

namespace smsotp {

namespace {

using Json = nlohmann::ordered_json;

const char* outcome_name(JsonOutcome outcome) {
  switch (outcome) {
    case JsonOutcome::kSent:
      return "sent";
    case JsonOutcome::kRefused:
      return "refused";
    case JsonOutcome::kFailed:
      return "failed";
    case JsonOutcome::kReached:
      return "reached";
    case JsonOutcome::kStopped:
      return "stopped";
    case JsonOutcome::kNoConfiguration:
      return "no-configuration";
  }
  return "stopped";
}

template <class T>
Json or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

Json response_json(const gateway::ResponseBody& body) {
  Json response = Json::object();
  response["content_type"] = body.content_type.empty() ? Json(nullptr) : Json(body.content_type);
  response["body"] = body.bytes;
  Json parsed = Json::parse(body.bytes, nullptr, false);
  response["body_json"] = parsed.is_discarded() ? Json(nullptr) : std::move(parsed);
  response["complete"] = body.complete;
  return response;
}

// To a tenth of a millisecond, as the trace shows times; in integers, as exchange_trace.cpp says
// why.
double milliseconds(std::chrono::steady_clock::duration d) {
  const auto tenths = std::chrono::duration_cast<std::chrono::microseconds>(d).count() / 100;
  return static_cast<double>(tenths) / 10;
}

}  // namespace

std::string json_result(const RunRecord& record, JsonOutcome outcome, int exit_status,
                        const std::optional<std::string>& error, std::string_view version) {
  const gateway::Exchange* exchange = record.exchange ? &*record.exchange : nullptr;
  const gateway::Response* response =
      exchange && exchange->outcome ? std::get_if<gateway::Response>(&*exchange->outcome) : nullptr;

  Json object = Json::object();
  object["outcome"] = outcome_name(outcome);
  object["exit_status"] = exit_status;
  object["recipient"] = or_null(record.recipient);
  object["text"] = or_null(record.text);
  object["code"] = record.code ? Json(std::to_string(*record.code)) : Json(nullptr);
  object["http_status"] = response ? Json(response->status) : Json(nullptr);
  if (response) {
    const std::string rendered = gateway::render_status(response->status);
    object["reason"] = rendered.size() > 4 ? rendered.substr(4) : std::string();
  } else {
    object["reason"] = nullptr;
  }
  object["url"] = exchange && !exchange->url.empty() ? Json(exchange->url) : Json(nullptr);
  object["redirects"] = exchange ? Json(exchange->redirects) : Json::array();
  object["response"] = exchange && exchange->body ? response_json(*exchange->body) : Json(nullptr);
  object["error"] = or_null(error);
  object["warnings"] = record.warnings;
  Json timings = Json::object();
  if (exchange) timings["send_ms"] = milliseconds(exchange->elapsed);
  timings["total_ms"] = milliseconds(std::chrono::steady_clock::now() - record.start);
  object["timings"] = std::move(timings);
  object["version"] = std::string(version);
  // A body need not be UTF-8; its stray bytes become U+FFFD rather than failing the object.
  return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace smsotp

/*
 * Decides whether a send request is taken, giving either the text with its recipients or a refusal
 * with a status and a reason. The header checks come first and need no parsing; the body then goes
 * through a SAX reader that keeps a stack of roles, which ties each JSON event to its place in the
 * document. The reader only records kinds and faults as it goes. Its verdict is formed once the
 * whole parse has succeeded, so a syntax error anywhere in the body wins over a wrong field.
 */
#include "tools/sandbox/send_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "common/ascii.h"

namespace smsotp::sandbox {

namespace {

// Blanks are spaces and tabs only. Text that is all blanks gives an empty view; otherwise the
// result points into the caller's characters, which must outlive it.
std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

using ascii::equals_ignoring_case;

// The media type is what counts; parameters such as the charset are left to the client.
bool is_json_media_type(std::string_view content_type) {
  // Without a semicolon find gives npos and substr takes the whole value. "Application/JSON ;
  // charset=utf-8" is cut to "Application/JSON ", and the blank is trimmed before the comparison.
  return equals_ignoring_case(trim(content_type.substr(0, content_type.find(';'))),
                              "application/json");
}

// An empty result means that the header passes. When no credential is set, the Basic scheme alone
// is enough.
std::optional<Refusal> check_authorization(std::optional<std::string_view> authorization,
                                           const std::optional<std::string>& credential) {
  if (!authorization) return Refusal{401, "the authorization header is missing"};
  // HTTP drops the blanks around a header value, so "Basic " with an empty credential arrives
  // as "Basic". The scheme name is case-insensitive; the credential is compared exactly.
  const std::string_view value = trim(*authorization);
  // Only a space ends the scheme: with a tab after "Basic" the whole value is taken as the scheme
  // and does not match.
  const std::string_view scheme = value.substr(0, value.find(' '));
  if (!equals_ignoring_case(scheme, "Basic")) {
    return Refusal{401, "the authorization header must begin with \"Basic \""};
  }
  // For a bare "Basic" the substr starts at the end of the value, which is allowed and gives an
  // empty text; that equals only a credential set to the empty text.
  if (credential && trim(value.substr(scheme.size())) != *credential) {
    return Refusal{401, "the credential is not valid"};
  }
  return std::nullopt;
}

enum class Kind { kMissing, kObject, kArray, kText, kOther };

// The text is filled for kText only; with the other kinds it stays empty.
struct Field {
  Kind kind = Kind::kMissing;
  std::string text;
};

// What the checks need of the body, read without building the document: the values of
// MessageData.Message, of each destination's Recipient and the kinds around them. A key given
// twice counts with its last value, as a parsed document would have it.
class BodyReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit BodyReader(std::size_t max_recipients) : max_recipients_(max_recipients) {}

  SendVerdict verdict();

  bool null() override { return value(Kind::kOther, nullptr); }
  bool boolean(bool) override { return value(Kind::kOther, nullptr); }
  bool number_integer(number_integer_t) override { return value(Kind::kOther, nullptr); }
  bool number_unsigned(number_unsigned_t) override { return value(Kind::kOther, nullptr); }
  bool number_float(number_float_t, const string_t&) override {
    return value(Kind::kOther, nullptr);
  }
  bool string(string_t& text) override { return value(Kind::kText, &text); }
  bool binary(binary_t&) override { return value(Kind::kOther, nullptr); }
  bool start_object(std::size_t) override { return open(Kind::kObject); }
  bool start_array(std::size_t) override { return open(Kind::kArray); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  // Turns a name into a role by the object it stands in, so a "Recipient" directly under
  // MessageData means nothing. The role waits in pending_ until the value after the key takes it.
  bool key(string_t& name) override {
    pending_ = Role::kIgnored;
    const Role container = roles_.back();
    if (container == Role::kRoot && name == "MessageData") pending_ = Role::kMessageData;
    if (container == Role::kMessageData && name == "Message") pending_ = Role::kMessage;
    if (container == Role::kMessageData && name == "Destinations") pending_ = Role::kDestinations;
    if (container == Role::kDestination && name == "Recipient") pending_ = Role::kRecipient;
    return true;
  }
  // Returning false makes sax_parse fail, which read_body turns into its own refusal.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  enum class Role {
    kRoot,
    kMessageData,
    kMessage,
    kDestinations,
    kDestination,
    kRecipient,
    kIgnored
  };

  // The role of a value about to start: set by its key, or by the array it is in.
  Role next_role() {
    if (roles_.empty()) return Role::kRoot;
    // Destinations given as an object is on the stack with the same role, but its members are not
    // list elements and must not be counted as destinations.
    if (roles_.back() == Role::kDestinations) {
      return destinations_ == Kind::kArray ? Role::kDestination : Role::kIgnored;
    }
    // Whatever is nested in an ignored value, or in a Message or Recipient that is not a text,
    // stays ignored at any depth.
    if (roles_.back() == Role::kIgnored || roles_.back() == Role::kMessage ||
        roles_.back() == Role::kRecipient) {
      return Role::kIgnored;
    }
    // Taking the role leaves kIgnored behind. With MessageData given as ["x"], the array takes the
    // role and "x" gets none, since no key comes before it.
    return std::exchange(pending_, Role::kIgnored);
  }

  // A value begins: records its kind where the checks look at it.
  void begin(Role role, Kind kind, std::string* text) {
    switch (role) {
      case Role::kRoot:
        root_ = kind;
        break;
      // A repeated MessageData must also discard the fields of the earlier one, or a send could be
      // put together from the Message of one and the Destinations of the other.
      case Role::kMessageData:
        data_ = kind;
        message_ = {};
        destinations_ = Kind::kMissing;
        reset_destinations();
        break;
      case Role::kMessage:
        message_ = {kind, text ? std::move(*text) : std::string()};
        break;
      case Role::kDestinations:
        destinations_ = kind;
        reset_destinations();
        break;
      // Clears the Recipient of the element before, so that a destination without one is not
      // accepted with its neighbour's.
      case Role::kDestination:
        destination_ = kind;
        recipient_ = {};
        break;
      case Role::kRecipient:
        recipient_ = {kind, text ? std::move(*text) : std::string()};
        break;
      case Role::kIgnored:
        break;
    }
  }

  // A destination ends: the first faulty one names the fault; the rest only count.
  void end_destination() {
    // Counted before the fault and the maximum are looked at, so the refusal can give the true
    // total: with a maximum of 2 and 5 good destinations, 2 texts are kept and the count is 5.
    ++destination_count_;
    if (destination_fault_) return;
    if (destination_ != Kind::kObject) {
      destination_fault_ = "each of MessageData.Destinations must be an object";
    } else if (recipient_.kind != Kind::kText) {
      destination_fault_ = "each destination's Recipient must be a text";
    } else if (recipients_.size() < max_recipients_) {
      // Past the maximum nothing more is stored, as verdict() refuses such a send by its count.
      recipients_.push_back(std::move(recipient_.text));
    }
  }

  void reset_destinations() {
    recipients_.clear();
    destination_count_ = 0;
    destination_fault_.reset();
  }

  // A scalar begins and ends in one event, so as an element of Destinations it is finished here;
  // objects and arrays are finished in close().
  bool value(Kind kind, std::string* text) {
    const Role role = next_role();
    begin(role, kind, text);
    if (role == Role::kDestination) end_destination();
    return true;
  }

  bool open(Kind kind) {
    const Role role = next_role();
    begin(role, kind, nullptr);
    // Ignored containers are pushed too, so that each close() pops the role of its own opening.
    roles_.push_back(role);
    return true;
  }

  bool close() {
    const Role role = roles_.back();
    roles_.pop_back();
    if (role == Role::kDestination) end_destination();
    return true;
  }

  std::size_t max_recipients_;
  // Roles of the objects and arrays now open, outermost first; the last is the container of the
  // next event.
  std::vector<Role> roles_;
  Role pending_ = Role::kIgnored;
  Kind root_ = Kind::kMissing;
  Kind data_ = Kind::kMissing;
  Field message_;
  Kind destinations_ = Kind::kMissing;
  // Kind of the element being read, whereas destinations_ is the kind of the list itself.
  Kind destination_ = Kind::kMissing;
  Field recipient_;
  std::vector<std::string> recipients_;
  std::size_t destination_count_ = 0;
  std::optional<std::string> destination_fault_;
};

// Tests from the outside in, so the outermost fault is the one named. It moves the text and the
// recipients out of the reader, so it can be called only once.
SendVerdict BodyReader::verdict() {
  if (root_ != Kind::kObject) return Refusal{400, "the body must be a JSON object"};
  if (data_ != Kind::kObject) return Refusal{400, "MessageData must be an object"};
  if (message_.kind != Kind::kText) return Refusal{400, "MessageData.Message must be a text"};
  if (destinations_ != Kind::kArray) return Refusal{400, "MessageData.Destinations must be a list"};
  if (destination_count_ == 0) return Refusal{400, "MessageData.Destinations is empty"};
  // Comes before the maximum: a list that is both too long and faulty is refused for its fault.
  if (destination_fault_) return Refusal{400, *destination_fault_};
  if (destination_count_ > max_recipients_) {
    return Refusal{400, fmt::format("MessageData.Destinations holds {} recipients; at most {} are "
                                    "accepted in one send",
                                    destination_count_, max_recipients_)};
  }
  return Submission{std::move(message_.text), std::move(recipients_)};
}

SendVerdict read_body(std::string_view body, std::size_t max_recipients) {
  BodyReader reader(max_recipients);
  // The parse must reach the end before the verdict is read, or a body cut off after its last
  // Recipient could pass. An empty body fails here as well.
  if (!nlohmann::json::sax_parse(body, &reader)) return Refusal{400, "the body is not valid JSON"};
  return reader.verdict();
}

}  // namespace

SendVerdict check_send(const SendAttempt& attempt, const std::optional<std::string>& credential,
                       std::size_t max_recipients) {
  // HTTP methods are case-sensitive, so "post" is refused too.
  if (attempt.method != "POST") return Refusal{400, "the send request must use POST"};
  if (auto refusal = check_authorization(attempt.authorization, credential)) return *refusal;
  if (!attempt.content_type || !is_json_media_type(*attempt.content_type)) {
    return Refusal{400, "the content type must be application/json"};
  }
  return read_body(attempt.body, max_recipients);
}

}  // namespace smsotp::sandbox

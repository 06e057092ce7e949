#include "gateway/head_diagnosis.h"

#include <algorithm>

#include "common/ascii.h"

namespace smsotp::gateway {

namespace {

constexpr auto npos = std::string_view::npos;

constexpr std::string_view kBareLf = "a bare LF line end";
constexpr std::string_view kLoneCr = "a CR not followed by a LF";
constexpr std::string_view kNoVersion =
    "the status line not understood: no HTTP/1.0 or HTTP/1.1 at its start";
constexpr std::string_view kNoCode =
    "the status line not understood: no status code from 100 to 999 after the version";

bool is_control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 0x20 && c != '\t') || byte == 0x7F;
}

bool is_token(char c) {
  return ascii::is_digit(c) || ascii::is_alpha(c) ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != npos;
}

// Where a line (its bytes before the LF) first goes wrong in its bytes alone: a control byte, a
// CR that does not end it, or, when its LF came, no CR before that.
struct Flaw {
  std::size_t at;
  enum Kind { kControl, kLoneCr, kBareLf } kind;
};

std::optional<Flaw> first_flaw(std::string_view content, bool complete) {
  for (std::size_t i = 0; i < content.size(); ++i) {
    if (!is_control(content[i])) continue;
    if (content[i] != '\r') return Flaw{i, Flaw::kControl};
    // The CR of a CR LF, or the last byte that came.
    if (i + 1 == content.size()) return std::nullopt;
    return Flaw{i, Flaw::kLoneCr};
  }
  if (complete) return Flaw{content.size(), Flaw::kBareLf};
  return std::nullopt;
}

std::string_view ending_reason(const Flaw& flaw, std::string_view control) {
  if (flaw.kind == Flaw::kLoneCr) return kLoneCr;
  if (flaw.kind == Flaw::kBareLf) return kBareLf;
  return control;
}

// The line's bytes up to its flaw, or all of them without the CR of its CR LF.
std::string_view sound_part(std::string_view content, const std::optional<Flaw>& flaw) {
  if (flaw) return content.substr(0, flaw->at);
  return content.ends_with('\r') ? content.substr(0, content.size() - 1) : content;
}

// "HTTP/1.1 200 OK", or "HTTP/1.1 200" without the blank before an empty reason.
std::optional<std::string_view> status_line_fault(std::string_view content, bool complete) {
  constexpr std::string_view kVersion = "HTTP/1.";
  constexpr std::size_t kCode = 9, kReason = 12;
  const std::optional<Flaw> flaw = first_flaw(content, complete);
  const std::string_view sound = sound_part(content, flaw);
  for (std::size_t i = 0; i < std::min(sound.size(), kReason); ++i) {
    const char c = sound[i];
    if (i < kVersion.size() && c != kVersion[i]) return kNoVersion;
    if (i == kVersion.size() && c != '0' && c != '1') return kNoVersion;
    if (i == kCode - 1 && c != ' ') return kNoVersion;
    if (i >= kCode && !ascii::is_digit(c)) return kNoCode;
  }
  if (sound.size() >= kReason && sound[kCode] == '0') return kNoCode;
  if (sound.size() > kReason && sound[kReason] != ' ') return kNoCode;
  if (sound.size() < kReason && (flaw || complete)) {
    return sound.size() < kCode ? kNoVersion : kNoCode;
  }
  if (!flaw) return std::nullopt;
  return ending_reason(*flaw, "a control byte in the reason phrase");
}

std::optional<std::string_view> header_line_fault(std::string_view content, bool complete,
                                                  bool after_status_line) {
  constexpr std::string_view kBadName = "a header name with a byte that no name may hold";
  const std::optional<Flaw> flaw = first_flaw(content, complete);
  if (content.starts_with(' ') || content.starts_with('\t')) {
    // An obs-fold continues the header line before it, which the status line is not.
    if (after_status_line) {
      return "an obs-fold (a line that starts with a blank) after the status line";
    }
    if (!flaw) return std::nullopt;
    return ending_reason(*flaw, "a control byte in a header value");
  }
  if (flaw && flaw->at == 0) return ending_reason(*flaw, kBadName);
  const std::size_t colon = content.find(':');
  if (colon == npos) {
    if (!flaw && !complete) return std::nullopt;
    return "a header line without a colon";
  }
  if (flaw && flaw->at < colon) return kBadName;
  if (colon == 0) return "a header line without a name";
  if (!std::ranges::all_of(content.substr(0, colon), is_token)) return kBadName;
  if (!flaw) return std::nullopt;
  return ending_reason(*flaw, "a control byte in a header value");
}

std::size_t line_start(std::string_view head, std::size_t at) {
  at = std::min(at, head.size());
  if (at == 0) return 0;
  const std::size_t lf = head.rfind('\n', at - 1);
  return lf == npos ? 0 : lf + 1;
}

std::size_t line_number(std::string_view head, std::size_t at) {
  return 1 + static_cast<std::size_t>(
                 std::count(head.begin(), head.begin() + line_start(head, at), '\n'));
}

std::size_t start_of_line(std::string_view head, std::size_t number) {
  std::size_t at = 0;
  for (std::size_t n = 1; n < number; ++n) {
    const std::size_t lf = head.find('\n', at);
    if (lf == npos) return head.size();
    at = lf + 1;
  }
  return at;
}

// A line the parser stopped at that is sound in its form: a value the parser would not take.
std::string not_accepted(std::string_view head, std::size_t at) {
  const std::size_t begin = line_start(head, at);
  const std::string name =
      ascii::lowered(head.substr(begin, head.find_first_of(":\n", begin) - begin));
  if (name == "content-length" || name == "transfer-encoding") {
    return "a " + name + " value not accepted";
  }
  return "a header line not accepted";
}

std::string over_limit(const FailedHead& head) {
  if (head.limit_shared) {
    return "over the size limit of all heads together, " +
           std::to_string(ResponseHeadReader::kResponseHeadsLimit) + " bytes";
  }
  return "over the size limit of " + std::to_string(head.limit) + " bytes";
}

LineFault failed_line(const FailedHead& head, HeadFault fault) {
  const std::string_view bytes = head.bytes;
  switch (fault) {
    case HeadFault::kTooLarge: {
      const std::size_t reached = std::min(bytes.size(), head.stopped_at + head.limit);
      return {line_number(bytes, reached == 0 ? 0 : reached - 1), over_limit(head)};
    }
    case HeadFault::kBadVersion:
    case HeadFault::kBadStatus: {
      if (auto found = find_line_fault(bytes); found && found->line == 1) return *found;
      return {1, std::string(fault == HeadFault::kBadVersion ? kNoVersion : kNoCode)};
    }
    case HeadFault::kBadHeader:
      if (auto found = find_line_fault(bytes, head.stopped_at)) return *found;
      return {line_number(bytes, head.stopped_at), not_accepted(bytes, head.stopped_at)};
    case HeadFault::kClosedEarly:
      if (auto found = find_line_fault(bytes, head.stopped_at)) return *found;
      return {1 + static_cast<std::size_t>(std::ranges::count(bytes, '\n')),
              "cut by end of stream"};
  }
  return {1, "not understood"};
}

}  // namespace

std::optional<LineFault> find_line_fault(std::string_view head, std::size_t from) {
  std::size_t begin = line_start(head, from);
  std::size_t number = line_number(head, begin);
  while (begin < head.size()) {
    const std::size_t lf = head.find('\n', begin);
    const bool complete = lf != npos;
    const std::string_view content = head.substr(begin, complete ? lf - begin : npos);
    if (number > 1 && content == "\r") return std::nullopt;  // the empty line that ends the head
    const auto reason = number == 1 ? status_line_fault(content, complete)
                                    : header_line_fault(content, complete, number == 2);
    if (reason) return LineFault{number, std::string(*reason)};
    if (!complete) return std::nullopt;
    begin = lf + 1;
    ++number;
  }
  return std::nullopt;
}

HeadDiagnosis diagnose_head(const FailedHead& head, HeadFault fault) {
  const std::string_view bytes = head.bytes;
  HeadDiagnosis diagnosis{failed_line(head, fault), head.earlier};
  if (fault == HeadFault::kTooLarge) {
    diagnosis.shown_end = std::min(bytes.size(), kShownHeadLimit);
    diagnosis.considered = bytes.size();
    return diagnosis;
  }
  const std::size_t line_begin = start_of_line(bytes, diagnosis.fault.line);
  const std::size_t lf = bytes.find('\n', line_begin);
  const std::size_t end = lf == npos ? bytes.size() : lf + 1;
  diagnosis.considered = end;
  diagnosis.shown_end = end;
  if (end <= kShownHeadLimit) return diagnosis;
  if (end - line_begin >= kShownHeadLimit) {
    // The failed line alone is over the limit: its start, which names the header.
    diagnosis.shown_begin = line_begin;
    diagnosis.shown_end = line_begin + kShownHeadLimit;
    return diagnosis;
  }
  // Whole lines, the failed one last.
  diagnosis.shown_begin = bytes.find('\n', end - kShownHeadLimit - 1) + 1;
  return diagnosis;
}

std::string head_fault_note(std::string_view subject, const HeadDiagnosis& diagnosis) {
  std::string text = std::string(subject) + " not understood: line " +
                     std::to_string(diagnosis.fault.line) + ", " + diagnosis.fault.reason;
  if (diagnosis.earlier > 0) {
    text += ", after " + std::to_string(diagnosis.earlier) + " bytes of informational heads";
  }
  const std::size_t before = diagnosis.shown_begin;
  const std::size_t after = diagnosis.considered - diagnosis.shown_end;
  if (before == 0 && after == 0) return text;
  text += " (at most " + std::to_string(kShownHeadLimit / 1024) + " KiB shown: the ";
  if (before > 0) text += std::to_string(before) + " bytes before these lines";
  if (before > 0 && after > 0) text += " and the ";
  if (after > 0) text += std::to_string(after) + " bytes after them";
  return text + " are not)";
}

}  // namespace smsotp::gateway

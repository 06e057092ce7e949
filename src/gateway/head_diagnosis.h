#pragma once
// Why a response head could not be read, in words for the trace: the line that failed and what
// is wrong with it, and which of the head's bytes to show. The parser decides that a head fails
// and where it stopped; this only names the fault it met there.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "gateway/response_head.h"

namespace smsotp::gateway {

// The most of a failed head that a trace shows.
inline constexpr std::size_t kShownHeadLimit = 8 * 1024;

// A line of a head that is not HTTP/1.1, and why.
struct LineFault {
  std::size_t line = 0;  // counted from 1, the status line's
  std::string reason;    // "a control byte in a header value"
};

// The first line of `head` that is at fault, looking from the line that holds byte `from` up to
// the empty line that ends the head. A line that the bytes end inside is at fault only for what
// is there.
std::optional<LineFault> find_line_fault(std::string_view head, std::size_t from = 0);

struct HeadDiagnosis {
  LineFault fault;
  std::size_t earlier = 0;  // bytes of informational heads before the head
  // The bytes to show are [shown_begin, shown_end) of the head; those up to `considered` are the
  // ones that would be shown but for kShownHeadLimit.
  std::size_t shown_begin = 0;
  std::size_t shown_end = 0;
  std::size_t considered = 0;
};

// The head's bytes up to and including the line that failed, at most kShownHeadLimit of them
// (for a head over its limit, the first ones; otherwise those nearest the failed line).
HeadDiagnosis diagnose_head(const FailedHead& head, HeadFault fault);

// "<subject> not understood: line 2, a control byte in a header value", with the bytes not shown.
std::string head_fault_note(std::string_view subject, const HeadDiagnosis& diagnosis);

}  // namespace smsotp::gateway

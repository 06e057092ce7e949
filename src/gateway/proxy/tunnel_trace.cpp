#include "gateway/proxy/tunnel_trace.h"

#include <optional>

#include "gateway/head_diagnosis.h"

namespace smsotp::gateway::proxy {

void trace_reply_fault(trace::Trace& trace, std::string_view reply, TunnelRefusal refusal) {
  if (!trace.on() || reply.empty()) return;
  const FailedHead head{reply, 0, kTunnelReplyCapacity};
  std::optional<HeadDiagnosis> diagnosis;
  if (refusal == TunnelRefusal::kUnexpectedEof) {
    diagnosis = diagnose_head(head, HeadFault::kClosedEarly);
  } else if (refusal == TunnelRefusal::kHeadersTooLong) {
    diagnosis = diagnose_head(head, HeadFault::kTooLarge);
  } else if (auto fault = find_line_fault(reply)) {
    // A refusal is read from its status alone; a malformed line after it still tells of the proxy.
    diagnosis = HeadDiagnosis{std::move(*fault)};
  }
  if (!diagnosis) return;
  // The trace showed the reply whole: it never holds more than kShownHeadLimit.
  static_assert(kTunnelReplyCapacity <= kShownHeadLimit);
  diagnosis->shown_begin = 0;
  diagnosis->shown_end = diagnosis->considered = reply.size();
  trace.note(head_fault_note("Proxy reply", *diagnosis));
}

}  // namespace smsotp::gateway::proxy

#include "gateway/head_fault_trace.h"

#include "gateway/head_diagnosis.h"

namespace smsotp::gateway {

void trace_head_fault(trace::Trace& trace, const ResponseHeadReader& reader, HeadFault fault) {
  const FailedHead head = reader.failed_head();
  if (!trace.on() || (head.bytes.empty() && head.earlier == 0)) return;
  const HeadDiagnosis diagnosis = diagnose_head(head, fault);
  if (diagnosis.shown_end > diagnosis.shown_begin) {
    trace.received(
        head.bytes.substr(diagnosis.shown_begin, diagnosis.shown_end - diagnosis.shown_begin));
  }
  trace.note([&] { return head_fault_note("Response head", diagnosis); });
}

}  // namespace smsotp::gateway

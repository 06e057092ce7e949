#pragma once
// What the trace shows of a response head that could not be read: its bytes up to the line that
// failed, and why that line failed. Called only while the trace is on.

#include "gateway/response_head.h"
#include "trace/trace.h"

namespace smsotp::gateway {

// After `reader` failed with `fault`. A peer that sent nothing gets no lines: the outcome says it.
void trace_head_fault(trace::Trace& trace, const ResponseHeadReader& reader, HeadFault fault);

}  // namespace smsotp::gateway

#pragma once
// What the trace adds to a proxy's reply that did not open the tunnel, after the reply itself:
// the first line of its head that is not HTTP/1.1, or where the head was cut or overran.

#include <string_view>

#include "gateway/proxy/tunnel_reply.h"
#include "trace/trace.h"

namespace smsotp::gateway::proxy {

// `reply`: all of the reply that was read, which the trace has shown.
void trace_reply_fault(trace::Trace& trace, std::string_view reply, TunnelRefusal refusal);

}  // namespace smsotp::gateway::proxy

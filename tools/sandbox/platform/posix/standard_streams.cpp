#include "tools/sandbox/platform/standard_streams.h"

namespace smsotp::sandbox {

// The C library writes bytes as they are here.
void prepare_standard_streams() {}

}  // namespace smsotp::sandbox

#include "tools/sandbox/platform/standard_streams.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace smsotp::sandbox {

// The C runtime's text mode would write "\r\n" for each line end into a pipe or a file, where the
// sandbox's lines must read as they do on Linux.
void prepare_standard_streams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace smsotp::sandbox

#include "platform/native_file.h"

#include <unistd.h>

namespace smsotp::platform {

void NativeFile::close() {
  if (native_ >= 0) ::close(static_cast<int>(native_));
}

}  // namespace smsotp::platform

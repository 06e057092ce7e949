#include "platform/system_name.h"

#include <sys/utsname.h>

namespace smsotp::platform {

std::string system_name() {
  struct utsname name {};
  if (::uname(&name) != 0) return "POSIX";
  return std::string(name.sysname) + ' ' + name.release + ' ' + name.machine;
}

}  // namespace smsotp::platform

#include "platform/thread_name.h"

namespace smsotp::platform {

namespace {
thread_local std::string name = "<unnamed>";
}

void set_current_thread_name(std::string new_name) {
  name = std::move(new_name);
}
const std::string& current_thread_name() {
  return name;
}

}  // namespace smsotp::platform

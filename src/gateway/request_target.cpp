#include "gateway/request_target.h"

namespace smsotp::gateway {

std::string request_target(const url::Url& target, bool absolute_form) {
  if (!absolute_form) return target.request_target();
  url::Url shown = target;
  shown.username.clear();
  shown.password.clear();
  return shown.href(/*exclude_fragment=*/true);
}

std::string host_header(const url::Url& target) {
  std::string host = target.host_serialized();
  if (target.port) host += ":" + std::to_string(*target.port);
  return host;
}

}  // namespace smsotp::gateway

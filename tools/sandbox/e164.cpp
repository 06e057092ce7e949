#include "tools/sandbox/e164.h"

namespace smsotp::sandbox {

std::string e164_warning(std::string_view shown) {
  return "recipient \"" + std::string(shown) +
         "\" is not an E.164 number (\"+\" and 8 to 15 digits); a real gateway rejects it";
}

}  // namespace smsotp::sandbox

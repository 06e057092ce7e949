#pragma once
// How the command line selects what is sent.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace smsotp {

enum class Mode {
  kPrompt,    // no user argument: the number is asked for, the code text is sent
  kCodeText,  // one user argument: the number; the code text is sent
  kFreeText,  // two user arguments: the number and the text to send
  kNone,      // any other count: nothing is sent, the run stops
};

// `count` includes the program's path.
Mode select_mode(std::size_t count);

// Index of the first argument that is not valid UTF-8, if any.
std::optional<std::size_t> first_invalid_argument(const std::vector<std::string>& arguments);

}  // namespace smsotp

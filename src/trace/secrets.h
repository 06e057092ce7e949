#pragma once
// The secrets a trace must not show, learnt where they are born (the settings, the proxy
// settings), each with the forms it may take on the wire or in a log.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace smsotp::trace {

// The shortest form masked wherever it stands, and the run of its bytes that is masked wherever
// it stands.
inline constexpr std::size_t kLongSecret = 8;

// The secrets a trace masks, each in every form it may take on the wire or in a log: as given,
// percent-decoded, percent-encoded and Base64.
class Secrets {
 public:
  // Empty secrets are ignored, as are ones already known.
  void add(std::string_view secret);

  // The forms masked wherever they stand (8 bytes or more), longest first.
  const std::vector<std::string>& long_forms() const { return long_; }
  // Whether `token` is a form of a secret, of any length.
  bool is_form(std::string_view token) const;
  // Whether the 8 bytes of `bytes` from `at` on stand in a row in a long form.
  bool holds_piece_at(std::string_view bytes, std::size_t at) const;

 private:
  void add_form(std::string form);

  std::vector<std::uint64_t> pieces_;  // sorted
  std::vector<std::string> long_;
  std::vector<std::string> short_;
};

}  // namespace smsotp::trace

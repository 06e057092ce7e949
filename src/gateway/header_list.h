#pragma once
// An ordered list of request headers. Names are held in lower case; order is kept exactly,
// because it is the order on the wire.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace smsotp::gateway {

struct Header {
  std::string name;  // lower case
  std::string value;
};

// A header value may hold a tab, bytes 0x20 to 0x7E and 0x80 to 0xFF, nothing else.
bool is_valid_header_value(std::string_view value);

class HeaderList {
 public:
  // Replaces every value of `name` by `value`, keeping the place of the first one; a name not yet
  // present is appended.
  void set(std::string_view name, std::string value);
  void append(std::string_view name, std::string value);
  void remove(std::string_view name);
  bool contains(std::string_view name) const;
  std::optional<std::string_view> get(std::string_view name) const;

  const std::vector<Header>& entries() const { return entries_; }

  friend bool operator==(const HeaderList&, const HeaderList&) = default;

 private:
  std::vector<Header> entries_;
};

}  // namespace smsotp::gateway

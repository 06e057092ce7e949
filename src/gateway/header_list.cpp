#include "gateway/header_list.h"

#include <algorithm>

#include "common/ascii.h"

namespace smsotp::gateway {

bool is_valid_header_value(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c == '\t' || (c >= 0x20 && c != 0x7F);
  });
}

void HeaderList::set(std::string_view name, std::string value) {
  const std::string key = ascii::lowered(name);
  auto first = std::find_if(entries_.begin(), entries_.end(),
                            [&](const Header& h) { return h.name == key; });
  if (first == entries_.end()) {
    entries_.push_back({key, std::move(value)});
    return;
  }
  first->value = std::move(value);
  entries_.erase(std::remove_if(std::next(first), entries_.end(),
                                [&](const Header& h) { return h.name == key; }),
                 entries_.end());
}

void HeaderList::append(std::string_view name, std::string value) {
  entries_.push_back({ascii::lowered(name), std::move(value)});
}

void HeaderList::remove(std::string_view name) {
  const std::string key = ascii::lowered(name);
  std::erase_if(entries_, [&](const Header& h) { return h.name == key; });
}

bool HeaderList::contains(std::string_view name) const {
  return get(name).has_value();
}

std::optional<std::string_view> HeaderList::get(std::string_view name) const {
  const std::string key = ascii::lowered(name);
  for (const Header& h : entries_) {
    if (h.name == key) return std::string_view(h.value);
  }
  return std::nullopt;
}

}  // namespace smsotp::gateway

/*
 * Maps a lower-case scheme to its special flag and default port by exact comparison; "file" is
 * special without a port, and an unknown scheme gets neither.
 */
#pragma once
// The special schemes and their default ports.

#include <cstdint>
#include <optional>
#include <string_view>

namespace smsotp::gateway::url {

struct SchemeInfo {
  bool special = false;
  std::optional<std::uint16_t> default_port;
};

inline SchemeInfo scheme_info(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return {true, 80};
  if (scheme == "https" || scheme == "wss") return {true, 443};
  if (scheme == "ftp") return {true, 21};
  if (scheme == "file") return {true, std::nullopt};
  return {};
}

}  // namespace smsotp::gateway::url

#pragma once
// A URL as the WHATWG URL Standard's basic URL parser leaves it, and its serialisations.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace smsotp::gateway::url {

enum class HostKind { kDomain, kIpv4, kIpv6, kOpaque, kEmpty };

struct Host {
  HostKind kind = HostKind::kEmpty;
  // Serialised form without brackets: "example.com", "127.0.0.1", "::1", an opaque host as
  // written (percent-encoded), or "" for the empty host.
  std::string text;
};

inline bool operator==(const Host& a, const Host& b) {
  return a.kind == b.kind && a.text == b.text;
}

struct Url {
  std::string scheme;    // lower case, without the ':'
  std::string username;  // percent-encoded, as serialised
  std::string password;  // percent-encoded, as serialised; empty when absent
  std::optional<Host> host;
  std::optional<std::uint16_t> port;    // absent when not given or equal to the scheme's default
  bool cannot_be_a_base = false;        // the path is opaque
  std::string path;                     // serialised path: "/a/b", "" or the opaque text
  std::optional<std::string> query;     // without the '?'
  std::optional<std::string> fragment;  // without the '#'

  bool is_special() const;
  // The explicit port, else the scheme's default; nullopt for a scheme without a default.
  std::optional<std::uint16_t> port_or_default() const;
  // The host as it appears in a URL: IPv6 in brackets. Empty when there is no host.
  std::string host_serialized() const;
  // The path with "?" and the query when there is one; "/" when that would be empty.
  std::string request_target() const;
  // The URL serialiser.
  std::string href(bool exclude_fragment = false) const;

  friend bool operator==(const Url&, const Url&) = default;
};

}  // namespace smsotp::gateway::url

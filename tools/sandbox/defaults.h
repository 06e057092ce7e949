#pragma once
// What the sandbox does when its command line does not say otherwise. Each value is stated here
// only: the options, the help text and the parts that take them read it from here.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace smsotp::sandbox::defaults {

inline constexpr std::uint16_t kPort = 8025;
inline constexpr std::string_view kBind = "127.0.0.1";
inline constexpr std::string_view kSendPath = "/api/v2.04/send/sms";
inline constexpr std::size_t kMaxMessages = 10000;
inline constexpr std::size_t kMaxMib = 64;
inline constexpr std::size_t kMaxRecipients = 1000;
inline constexpr std::chrono::seconds kIdleTimeout{30};
inline constexpr std::chrono::seconds kHandshakeTimeout{10};
// Messages in a page of GET /messages that names no limit.
inline constexpr std::size_t kPageLimit = 100;

}  // namespace smsotp::sandbox::defaults

#pragma once
// The forms in which both backends write the facts of a PeerReport, so that their lines differ
// only where their libraries' own texts do.

#include <cstdint>
#include <span>
#include <string>

namespace smsotp::gateway::tls {

// "AB:01:..." : each byte as two upper-case hexadecimal digits, joined by ':'.
std::string fingerprint_text(std::span<const std::uint8_t> digest);

// An address from a certificate's alternative names, four bytes or sixteen, as "IP:127.0.0.1"
// or "IP:::1"; another length as its bytes in hexadecimal.
std::string ip_name_text(std::span<const std::uint8_t> address);

// A moment in UTC: "2026-12-18 00:41:31 UTC".
struct UtcTime {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};
std::string utc_text(const UtcTime& time);

}  // namespace smsotp::gateway::tls

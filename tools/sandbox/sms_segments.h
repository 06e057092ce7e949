#pragma once
// How a gateway bills a text: the encoding it picks and the parts (segments) it sends.

#include <cstddef>
#include <string_view>

namespace smsotp::sandbox {

enum class SmsEncoding { kGsm7, kUcs2 };

struct SmsCount {
  SmsEncoding encoding = SmsEncoding::kGsm7;
  std::size_t characters = 0;  // Unicode code points
  std::size_t units = 0;       // septets for GSM-7, UTF-16 units for UCS-2
  std::size_t segments = 1;    // an empty text still goes out as one part
};

// GSM 03.38's default alphabet when every character is in it (its extension characters take two
// septets), else UCS-2. One part holds 160 septets or 70 units; a longer text is split into parts
// of 153 septets or 67 units, and a character never straddles two parts. Bytes that are not
// UTF-8 count as U+FFFD.
SmsCount count_sms(std::string_view utf8);

// "GSM-7" or "UCS-2".
std::string_view encoding_name(SmsEncoding encoding);

}  // namespace smsotp::sandbox

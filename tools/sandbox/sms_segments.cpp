/*
 * Works out how many parts a text takes as an SMS. The UTF-8 input is decoded to code points, each
 * gets a width in the chosen encoding, and parts are filled from those widths. One character
 * without a GSM-7 form moves the whole text to UCS-2, so the widths are then worked out again from
 * the start.
 */
#include "tools/sandbox/sms_segments.h"

#include <algorithm>
#include <array>
#include <vector>

namespace smsotp::sandbox {

namespace {

// A part of a split text holds less than a lone message, because the header by which the phone
// joins the parts takes the room of 7 septets or 3 UCS-2 units.
constexpr std::size_t kGsm7Single = 160;
constexpr std::size_t kGsm7Part = 153;
constexpr std::size_t kUcs2Single = 70;
constexpr std::size_t kUcs2Part = 67;
constexpr char32_t kReplacement = 0xFFFD;

// The default alphabet beyond printable ASCII; of ASCII only the backtick is missing.
constexpr std::array<char32_t, 39> kGsm7BasicNonAscii = {
    0x00A1, 0x00A3, 0x00A4, 0x00A5, 0x00A7, 0x00BF, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C9, 0x00D1, 0x00D6, 0x00D8, 0x00DC, 0x00DF, 0x00E0, 0x00E4, 0x00E5, 0x00E6,
    0x00E8, 0x00E9, 0x00EC, 0x00F1, 0x00F2, 0x00F6, 0x00F8, 0x00F9, 0x00FC, 0x0393,
    0x0394, 0x0398, 0x039B, 0x039E, 0x03A0, 0x03A3, 0x03A6, 0x03A8, 0x03A9};

// Septets a character takes in GSM-7; 0 when it has none.
std::size_t gsm7_septets(char32_t c) {
  switch (c) {
    case U'^':
    case U'{':
    case U'}':
    case U'\\':
    case U'[':
    case U']':
    case U'~':
    case U'|':
    case 0x20AC:  // euro sign
    case 0x000C:  // form feed
      return 2;
    case U'\n':
    case U'\r':
      return 1;
    case U'`':
      return 0;
    default:
      break;
  }
  if (c >= 0x20 && c < 0x7F) return 1;
  return std::find(kGsm7BasicNonAscii.begin(), kGsm7BasicNonAscii.end(), c) !=
                 kGsm7BasicNonAscii.end()
             ? 1
             : 0;
}

std::vector<char32_t> code_points(std::string_view utf8) {
  std::vector<char32_t> out;
  // Each code point uses up at least one byte, so this is room enough.
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    std::size_t length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
      length = 1;
      c = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      c = lead & 0x07;
    }
    // A byte that cannot start a sequence, such as a stray continuation byte or 0xC0, has left
    // length at 0. The second test keeps the loop from reading past the end.
    bool valid = length != 0 && i + length <= utf8.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      valid = (next & 0xC0) == 0x80;
      // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
      // sign.
      c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (valid) {
      valid = (length != 3 || c >= 0x800) && (length != 4 || (c >= 0x10000 && c <= 0x10FFFF)) &&
              !(c >= 0xD800 && c <= 0xDFFF);
    }
    out.push_back(valid ? c : kReplacement);
    // After a bad sequence only its first byte is skipped, so the bytes E2 41 give U+FFFD and then
    // "A".
    i += valid ? length : 1;
  }
  return out;
}

// Fills parts of `part` units in order; a character that does not fit starts the next part.
std::size_t parts(const std::vector<std::size_t>& widths, std::size_t total, std::size_t single,
                  std::size_t part) {
  // 161 septets make two parts, 153 and 8. Dividing the total would not do: 152 single septets, a
  // euro sign and 152 more come to 306, twice 153, yet take three parts, as the euro sign does not
  // fit in the last septet of the first.
  if (total <= single) return 1;
  std::size_t count = 1;
  std::size_t used = 0;
  for (const auto width : widths) {
    if (used + width > part) {
      ++count;
      used = 0;
    }
    used += width;
  }
  return count;
}

}  // namespace

SmsCount count_sms(std::string_view utf8) {
  const auto points = code_points(utf8);
  std::vector<std::size_t> widths;
  widths.reserve(points.size());
  bool gsm7 = true;
  for (const auto c : points) {
    const auto septets = gsm7_septets(c);
    if (septets == 0) {
      gsm7 = false;
      break;
    }
    widths.push_back(septets);
  }
  if (!gsm7) {
    // Drops the septet widths gathered before the loop broke off. Past U+FFFF a character takes a
    // surrogate pair, hence two units.
    widths.clear();
    for (const auto c : points) widths.push_back(c > 0xFFFF ? 2 : 1);
  }
  SmsCount count;
  count.encoding = gsm7 ? SmsEncoding::kGsm7 : SmsEncoding::kUcs2;
  count.characters = points.size();
  for (const auto width : widths) count.units += width;
  count.segments = gsm7 ? parts(widths, count.units, kGsm7Single, kGsm7Part)
                        : parts(widths, count.units, kUcs2Single, kUcs2Part);
  return count;
}

std::string_view encoding_name(SmsEncoding encoding) {
  return encoding == SmsEncoding::kGsm7 ? "GSM-7" : "UCS-2";
}

}  // namespace smsotp::sandbox

// Unicode's normalization conformance file, NFC columns.

#include "gateway/url/idna/normalization.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using smsotp::gateway::url::idna::is_nfc;
using smsotp::gateway::url::idna::normalize_nfc;

// Splits the column at white space and reads each piece as a hexadecimal code point, so "0044
// 0307" gives two elements. A column with no pieces gives an empty string.
std::u32string parse_column(const std::string& column) {
  std::u32string out;
  std::istringstream hex(column);
  for (std::string cp; hex >> cp;)
    out.push_back(static_cast<char32_t>(std::stoul(cp, nullptr, 16)));
  return out;
}

// normalize_nfc works in place, so the text is taken by value: the caller's column stays as the
// file has it for the later checks.
std::u32string nfc(std::u32string text) {
  normalize_nfc(text);
  return text;
}

std::string show(const std::u32string& text) {
  std::ostringstream out;
  out << std::hex << std::uppercase;
  for (const char32_t c : text) out << static_cast<unsigned long>(c) << ' ';
  return out.str();
}

TEST(NormalizationTest, NfcColumnsAndUnlistedCodePoints) {
  std::ifstream in(SMSOTP_NORMALIZATION_TEST);
  ASSERT_TRUE(in) << "cannot open " << SMSOTP_NORMALIZATION_TEST;
  std::set<char32_t> single_list;
  bool in_single_list = false;
  int cases = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '@') {
      // Each "@" line sets the flag anew, so the first header after Part1 ends the collecting.
      in_single_list = line.rfind("@Part1", 0) == 0;
      continue;
    }
    std::vector<std::u32string> c;
    std::istringstream fields(line.substr(0, line.find('#')));
    // The getline runs before the size check: a sixth field is read and dropped, while a short
    // line leaves fewer than five and fails the ASSERT before any index is used.
    for (std::string f; std::getline(fields, f, ';') && c.size() < 5;) c.push_back(parse_column(f));
    ASSERT_EQ(c.size(), 5u) << line;
    if (in_single_list) single_list.insert(c[0][0]);
    ++cases;
    // c2 == toNFC(c1) == toNFC(c2) == toNFC(c3); c4 == toNFC(c4) == toNFC(c5)
    EXPECT_EQ(show(nfc(c[0])), show(c[1])) << line;
    EXPECT_EQ(show(nfc(c[1])), show(c[1])) << line;
    EXPECT_EQ(show(nfc(c[2])), show(c[1])) << line;
    EXPECT_EQ(show(nfc(c[3])), show(c[3])) << line;
    EXPECT_EQ(show(nfc(c[4])), show(c[3])) << line;
    EXPECT_TRUE(is_nfc(c[1])) << line;
    EXPECT_EQ(is_nfc(c[0]), c[0] == c[1]) << line;
  }
  EXPECT_GT(cases, 19000);
  EXPECT_GT(single_list.size(), 10000u);

  // Every code point missing from the file's single-character list (@Part1) is its own NFC.
  int unlisted_failures = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates are not characters and cannot stand alone in valid text, so they are left out.
    if ((c >= 0xD800 && c <= 0xDFFF) || single_list.contains(c)) continue;
    const std::u32string one(1, c);
    // The counter grows only on a mismatch. The first ten are reported one by one, the rest only
    // through the total below.
    if (nfc(one) != one && ++unlisted_failures <= 10) ADD_FAILURE() << "U+" << show(one);
  }
  EXPECT_EQ(unlisted_failures, 0);
}

}  // namespace

// Unicode's UTS #46 conformance file, nontransitional ToASCII with the options of
// domain_to_ascii.h.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "changed_characters.h"
#include "common/utf8.h"
#include "gateway/url/idna/domain_to_ascii.h"
#include "support/conformance_data.h"

namespace {

// Status codes that belong to checks these options switch off: CheckHyphens (V2, V3),
// UseSTD3ASCIIRules (U1) and VerifyDnsLength (A4_1, A4_2 and their empty-label stand-ins X3,
// X4_2).
const std::set<std::string> ignored_statuses = {"V2", "V3", "U1", "A4_1", "A4_2", "X3", "X4_2"};

// The file is of Unicode 15.1. A case that holds a character whose data changed after 15.0 (see
// unicode_changes.h, which covers 15.1 too) may differ from it; unicode_changes_test.cpp checks
// such characters. Few cases may, so that a fault cannot hide behind the exception.
constexpr std::size_t kMostCasesNewerThanTheFile = 120;

const std::filesystem::path kCasesFile = SMSOTP_TESTDATA_DIR "/IdnaTestV2.txt";
const std::filesystem::path kMappingTable = SMSOTP_UNICODE_DIR "/idna/IdnaMappingTable.txt";

struct TestLine {
  int number;
  std::string source;
  std::string to_unicode;
  std::string to_ascii;
  std::vector<std::string> statuses;
};

std::string trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Resolves the \uXXXX and \x{XXXX} escapes of the file.
std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    if (s.compare(i, 2, "\\u") == 0) {
      smsotp::utf8::append(out, static_cast<char32_t>(std::stoul(s.substr(i + 2, 4), nullptr, 16)));
      i += 6;
    } else if (s.compare(i, 3, "\\x{") == 0) {
      const auto close = s.find('}', i);
      smsotp::utf8::append(
          out, static_cast<char32_t>(std::stoul(s.substr(i + 3, close - i - 3), nullptr, 16)));
      i = close + 1;
    } else {
      out.push_back(s[i++]);
    }
  }
  return out;
}

std::vector<std::string> parse_statuses(const std::string& field) {
  std::vector<std::string> out;
  std::string inner = field.substr(1, field.size() - 2);
  std::replace(inner.begin(), inner.end(), ',', ' ');
  std::istringstream words(inner);
  for (std::string w; words >> w;) out.push_back(w);
  return out;
}

std::vector<TestLine> read_test_lines() {
  std::ifstream in(kCasesFile);
  EXPECT_TRUE(in) << "cannot open " << kCasesFile;
  std::vector<TestLine> lines;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string f; std::getline(split, f, ';');) fields.push_back(f);
    fields.back() = fields.back().substr(0, fields.back().find('#'));
    for (auto& f : fields) f = trim(f);
    // Blank columns repeat earlier ones: see the file's header.
    TestLine t{number, unescape(fields[0]), {}, {}, {}};
    t.to_unicode = fields[1].empty() ? t.source : unescape(fields[1]);
    t.to_ascii = fields[3].empty() ? t.to_unicode : unescape(fields[3]);
    const std::string& status = fields[4].empty() ? fields[2] : fields[4];
    if (!status.empty()) t.statuses = parse_statuses(status);
    lines.push_back(std::move(t));
  }
  return lines;
}

std::vector<char32_t> code_points(const std::string& text) {
  std::vector<char32_t> out;
  if (!smsotp::utf8::is_valid(text)) return out;
  for (std::size_t pos = 0; pos < text.size();) out.push_back(smsotp::utf8::decode_next(text, pos));
  return out;
}

// Calls f(first, last, rest of line) for every data line of a Unicode data file.
template <class F>
void for_each_data_line(const std::filesystem::path& path, F&& f) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << "cannot open " << path;
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find('#'));
    if (trim(line).empty()) continue;
    const auto semicolon = line.find(';');
    const std::string range = trim(line.substr(0, semicolon));
    const auto dots = range.find("..");
    const auto first = std::stoul(range.substr(0, dots), nullptr, 16);
    const auto last =
        dots == std::string::npos ? first : std::stoul(range.substr(dots + 2), nullptr, 16);
    f(static_cast<char32_t>(first), static_cast<char32_t>(last), line.substr(semicolon + 1));
  }
}

// Sorted, disjoint code point ranges.
class RangeSet {
 public:
  void add(char32_t first, char32_t last) { ranges_.emplace_back(first, last); }
  void sort() { std::sort(ranges_.begin(), ranges_.end()); }
  bool contains(char32_t c) const {
    const auto it = std::upper_bound(ranges_.begin(), ranges_.end(),
                                     std::pair{c, static_cast<char32_t>(0x10FFFF)});
    return it != ranges_.begin() && (it - 1)->second >= c;
  }

 private:
  std::vector<std::pair<char32_t, char32_t>> ranges_;
};

struct MappingStatuses {
  RangeSet std3_valid;  // disallowed only by UseSTD3ASCIIRules
  RangeSet not_valid;   // not allowed in a label whatever the STD3 rules say
};

MappingStatuses read_mapping_statuses() {
  MappingStatuses out;
  for_each_data_line(kMappingTable, [&](char32_t first, char32_t last, const std::string& rest) {
    const std::string status = trim(rest.substr(0, rest.find(';')));
    if (status == "disallowed_STD3_valid") out.std3_valid.add(first, last);
    if (status != "valid" && status != "deviation" && status != "disallowed_STD3_valid") {
      out.not_valid.add(first, last);
    }
  });
  out.std3_valid.sort();
  out.not_valid.sort();
  return out;
}

bool holds_newer_data(const TestLine& t) {
  using smsotp::gateway::url::idna::testing::holds_change_since_15_0;
  return holds_change_since_15_0(t.source) || holds_change_since_15_0(t.to_unicode);
}

// The file predates the rule that, with CheckHyphens off, a label must not start with "xn--"
// once decoded; its Unicode form shows such a label.
bool decodes_to_ace_label(const TestLine& t) {
  bool found = false;
  smsotp::gateway::url::idna::testing::for_each_label(
      t.to_unicode, [&](std::string_view label) { found = found || label.starts_with("xn--"); });
  return found;
}

// The file reports the characters that only UseSTD3ASCIIRules disallows ("$", "?", "≠"...) as
// V6. A V6 stands for a check that is off here when such a character is its only cause: the
// case's Unicode form (mapped, normalized, Punycode decoded) holds one and nothing else that a
// label may not hold.
bool is_error(const TestLine& t, const MappingStatuses& statuses) {
  const auto cps = code_points(t.to_unicode);
  const bool std3_only = std::any_of(cps.begin(), cps.end(),
                                     [&](char32_t c) { return statuses.std3_valid.contains(c); }) &&
                         std::none_of(cps.begin(), cps.end(),
                                      [&](char32_t c) { return statuses.not_valid.contains(c); });
  return decodes_to_ace_label(t) ||
         std::any_of(t.statuses.begin(), t.statuses.end(), [&](const std::string& s) {
           return !ignored_statuses.contains(s) && !(std3_only && s == "V6");
         });
}

TEST(IdnaTestV2, NontransitionalToAsciiMatchesEveryCase) {
  if (const auto missing = smsotp::testing::missing_file({kCasesFile, kMappingTable});
      !missing.empty()) {
    GTEST_SKIP() << missing;
  }
  const auto lines = read_test_lines();
  ASSERT_GT(lines.size(), 6000u);
  const auto statuses = read_mapping_statuses();
  int passed = 0;
  std::size_t newer = 0;
  for (const auto& t : lines) {
    const bool error = is_error(t, statuses);
    const std::optional<std::string> expected =
        error ? std::nullopt : std::optional<std::string>(t.to_ascii);
    const auto actual = smsotp::gateway::url::idna::domain_to_ascii(t.source);
    if (actual != expected && holds_newer_data(t)) {
      ++newer;
      continue;
    }
    EXPECT_EQ(actual, expected) << "line " << t.number << ": " << t.source;
    if (actual == expected) ++passed;
  }
  EXPECT_LE(newer, kMostCasesNewerThanTheFile);
  std::cout << "IdnaTestV2: " << lines.size() << " cases, " << passed << " passed, " << newer
            << " differ as they hold data newer than 15.0\n";
}

}  // namespace

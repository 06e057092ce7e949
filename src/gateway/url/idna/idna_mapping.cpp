#include "gateway/url/idna/idna_mapping.h"

#include <algorithm>

#include "common/ascii.h"
#include "gateway/url/idna/unicode_tables.h"

namespace smsotp::gateway::url::idna {

namespace {

using tables::MappingKind;
using tables::MappingRow;

const MappingRow& row_of(char32_t c) {
  const std::uint32_t key = (static_cast<std::uint32_t>(c) << 3) | 7;
  // The first row starts at U+0000, so a row at or before the key always exists.
  const auto it = std::upper_bound(
      tables::kMappingRows.begin(), tables::kMappingRows.end(), key,
      [](std::uint32_t k, const MappingRow& row) { return k < row.first_and_kind; });
  return *(it - 1);
}

MappingKind kind_of(const MappingRow& row, char32_t c) {
  const auto kind = MappingKind{static_cast<std::uint8_t>(row.first_and_kind & 7)};
  if (kind != MappingKind::kMappedAlternate) return kind;
  const char32_t first = row.first_and_kind >> 3;
  return (c - first) % 2 == 0 ? MappingKind::kMappedDelta : MappingKind::kValid;
}

}  // namespace

bool append_mapped(char32_t c, std::u32string& out) {
  if (c < 0x80) {
    out.push_back(ascii::to_lower(c));
    return true;
  }
  const MappingRow& row = row_of(c);
  switch (kind_of(row, c)) {
    case MappingKind::kValid:
      out.push_back(c);
      return true;
    case MappingKind::kIgnored:
      return true;
    case MappingKind::kDisallowed:
      out.push_back(c);
      return false;
    case MappingKind::kMappedSequence: {
      const auto sequence = tables::kMappingPool.subspan(row.data >> 5, row.data & 0x1F);
      out.append(sequence.begin(), sequence.end());
      return true;
    }
    case MappingKind::kMappedDelta:
    case MappingKind::kMappedAlternate:
      out.push_back(static_cast<char32_t>(c + row.data));
      return true;
  }
  return false;
}

bool is_valid_code_point(char32_t c) {
  if (c < 0x80) return !(c >= U'A' && c <= U'Z');
  return kind_of(row_of(c), c) == MappingKind::kValid;
}

}  // namespace smsotp::gateway::url::idna

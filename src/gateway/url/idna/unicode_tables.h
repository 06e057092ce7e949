#pragma once
// The Unicode data that domain to ASCII reads, generated at build time by gen/idna_tablegen.py
// from the Unicode Character Database. Tables are sorted by code point; in a run table a row
// holds the first code point of a run, which lasts until the next row's first code point.

#include <cstdint>
#include <span>

namespace smsotp::gateway::url::idna::tables {

// IDNA mapping as nontransitional processing without the STD3 rules sees it: deviations and
// disallowed_STD3_valid are valid, disallowed_STD3_mapped is mapped.
enum class MappingKind : std::uint8_t {
  kValid,
  kIgnored,
  kDisallowed,
  kMappedSequence,   // data: offset in kMappingPool << 5 | length
  kMappedDelta,      // data: the difference to the target, two's complement
  kMappedAlternate,  // as kMappedDelta at even distances from the run's first, valid at odd
};

struct MappingRow {
  std::uint32_t first_and_kind;  // first code point << 3 | MappingKind
  std::uint32_t data;
};

// The full canonical decomposition of one code point (Hangul syllables excepted).
struct DecompositionRow {
  char32_t code_point;
  std::uint16_t offset;  // in kDecompositionPool
  std::uint8_t length;
};

// A canonical pair that composes, exclusions left out; sorted by (first, second).
struct CompositionRow {
  char32_t first;
  char32_t second;
  char32_t composite;
};

extern const std::span<const MappingRow> kMappingRows;
extern const std::span<const char32_t> kMappingPool;
extern const std::span<const DecompositionRow> kDecompositionRows;
extern const std::span<const char32_t> kDecompositionPool;
extern const std::span<const CompositionRow> kCompositionRows;

// Run tables packed as first code point << 8 | value.
extern const std::span<const std::uint32_t> kCombiningClassRuns;
extern const std::span<const std::uint32_t> kBidiClassRuns;    // value: BidiClass
extern const std::span<const std::uint32_t> kJoiningTypeRuns;  // value: JoiningType
extern const std::span<const std::uint32_t> kMarkRuns;         // value: 1 for General_Category M

}  // namespace smsotp::gateway::url::idna::tables

#pragma once
// The golden traces of a send to the sandbox: a trace made comparable (times, ports, folders,
// dates, fingerprints and versions replaced by fixed words), and the file it is compared with.
//
// To write the golden files (golden/) anew from the programs as built, run the tests that
// compare them with SMSOTP_UPDATE_GOLDEN=1 and review the diff; the Wine one needs the Windows
// build and skips itself without it:
//   SMSOTP_UPDATE_GOLDEN=1 ctest --test-dir build/release -R TraceGolden

#include <string>
#include <string_view>
#include <vector>

namespace smsotp::testing {

// `trace` with each of `replace` (text, word) replaced, then the varying parts made fixed.
std::string normalised_trace(std::string trace,
                             const std::vector<std::pair<std::string, std::string>>& replace);

// Compares `normalised` with the golden file `name`; with SMSOTP_UPDATE_GOLDEN=1 writes it
// instead. Returns the difference as text, empty when they agree.
std::string golden_difference(const std::string& name, const std::string& normalised);

}  // namespace smsotp::testing

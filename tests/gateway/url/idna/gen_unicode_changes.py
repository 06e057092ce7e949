#!/usr/bin/env python3
"""Writes unicode_changes.h: what the IDNA data changed between Unicode 15.0 (Debian 12's
unicode-data and unicode-idna, ICU 72's version, the tests' oracle) and the version of our tables.

Usage: gen_unicode_changes.py <Debian's /usr/share/unicode> <folder written by export_ucd.mjs>
                              <output .h>

It lists every code point whose IDNA status or mapping, Bidi class, joining type, combining
class, General_Category Mark or canonical decomposition differ (so that the comparisons with
ICU and with the 15.1 conformance file can leave such hosts out), and a few cases of each kind of
change with what domain to ASCII must now give.
"""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..",
                                "src", "gateway", "url", "idna", "gen"))
from idna_tablegen import MAX_CP, cp_range, data_lines  # noqa: E402


def per_code_point(path, field=1, default=None, keep=lambda v: v):
    values = [default] * (MAX_CP + 1)
    for fields in data_lines(path):
        first, last = cp_range(fields[0])
        v = keep(fields[field])
        for cp in range(first, last + 1):
            values[cp] = v
    return values


def idna(path):
    """(status, target) per code point as nontransitional processing without STD3 sees it."""
    out = [None] * (MAX_CP + 1)
    for fields in data_lines(path):
        first, last = cp_range(fields[0])
        status = {"deviation": "valid", "disallowed_STD3_valid": "valid",
                  "disallowed_STD3_mapped": "mapped"}.get(fields[1], fields[1])
        target = tuple(int(x, 16) for x in fields[2].split()) if (
            status == "mapped" and len(fields) > 2) else ()
        for cp in range(first, last + 1):
            out[cp] = (status, target)
    return out


BIDI_LONG = {"Left_To_Right": "L", "Right_To_Left": "R", "Arabic_Letter": "AL",
             "European_Terminator": "ET", "Boundary_Neutral": "BN"}


def debian_bidi(path):
    values = ["L"] * (MAX_CP + 1)
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"#\s*@missing:\s*([0-9A-F.]+)\s*;\s*(\S+)", line)
            if m:
                first, last = cp_range(m.group(1))
                for cp in range(first, last + 1):
                    values[cp] = BIDI_LONG[m.group(2)]
    for fields in data_lines(path):
        first, last = cp_range(fields[0])
        for cp in range(first, last + 1):
            values[cp] = fields[1]
    return values


def debian_decompositions(path):
    out = {}
    for fields in data_lines(path):
        if fields[5] and not fields[5].startswith("<"):
            out[int(fields[0], 16)] = fields[5]
    return out


def old_data(debian):
    ext = os.path.join(debian, "extracted")
    return {
        "idna": idna(os.path.join(debian, "idna", "IdnaMappingTable.txt")),
        "bidi": debian_bidi(os.path.join(ext, "DerivedBidiClass.txt")),
        "joining": per_code_point(os.path.join(ext, "DerivedJoiningType.txt"), default="U"),
        "ccc": per_code_point(os.path.join(ext, "DerivedCombiningClass.txt"), default="0"),
        "mark": per_code_point(os.path.join(ext, "DerivedGeneralCategory.txt"), default=False,
                               keep=lambda v: v in ("Mn", "Mc", "Me")),
        "decomposition": debian_decompositions(os.path.join(debian, "UnicodeData.txt")),
    }


def new_data(folder):
    decompositions = {int(f[0], 16): f[1] for f in data_lines(
        os.path.join(folder, "CanonicalDecompositions.txt"))}
    return {
        "idna": idna(os.path.join(folder, "IdnaMappingTable.txt")),
        "bidi": per_code_point(os.path.join(folder, "DerivedBidiClass.txt")),
        "joining": per_code_point(os.path.join(folder, "DerivedJoiningType.txt"), default="U"),
        "ccc": per_code_point(os.path.join(folder, "DerivedCombiningClass.txt"), default="0"),
        "mark": per_code_point(os.path.join(folder, "DerivedGeneralCategory.txt"), default=False,
                               keep=lambda v: v == "M"),
        "decomposition": {cp: d for cp, d in decompositions.items()
                          if not 0xAC00 <= cp <= 0xD7A3},
    }


def changed_code_points(old, new):
    changed = set()
    for cp in range(MAX_CP + 1):
        if any(old[k][cp] != new[k][cp] for k in ("idna", "bidi", "joining", "ccc", "mark")):
            changed.add(cp)
        elif old["decomposition"].get(cp) != new["decomposition"].get(cp):
            changed.add(cp)
    # A character that maps to a changed one changes with it.
    for cp in range(MAX_CP + 1):
        if any(t in changed for t in new["idna"][cp][1]):
            changed.add(cp)
    return changed


def ranges(cps):
    out = []
    for cp in sorted(cps):
        if out and out[-1][1] == cp - 1:
            out[-1][1] = cp
        else:
            out.append([cp, cp])
    return out


def ace(text):
    """The ASCII form of one label that needs no mapping or normalization."""
    if all(ord(c) < 0x80 for c in text):
        return text
    return "xn--" + text.encode("punycode").decode("ascii")


def is_plain(cp, new):
    """A starter that is valid, left-to-right, no mark, and takes part in no composition."""
    return (new["idna"][cp][0] == "valid" and new["bidi"][cp] == "L" and not new["mark"][cp]
            and new["ccc"][cp] == "0" and cp not in new["decomposition"]
            and not any(d.split()[0] == f"{cp:04X}" for d in new["decomposition"].values()))


def sample_cases(old, new, changed, per_kind=3):
    """(kind, code point, before, after, input, expected or None) for a few of each kind."""
    kinds = {k: [] for k in ("new valid", "new mapped", "newly ignored", "mapped differently",
                             "Bidi class changed")}
    for cp in sorted(changed):
        (old_status, old_target), (status, target) = old["idna"][cp], new["idna"][cp]
        before, after = f"{old_status} {old['bidi'][cp]}", f"{status} {new['bidi'][cp]}"
        plain_target = target and all(is_plain(t, new) for t in target)
        if old_status == "disallowed" and status == "valid" and is_plain(cp, new):
            kind, text, expected = "new valid", "a" + chr(cp), ace("a" + chr(cp))
        elif old_status != "mapped" and status == "mapped" and plain_target:
            text = chr(cp) + ".example"
            kind, expected = "new mapped", ace("".join(map(chr, target))) + ".example"
        elif old_status != "ignored" and status == "ignored":
            kind, text, expected = "newly ignored", "a" + chr(cp) + "b", "ab"
        elif old_status == status == "mapped" and old_target != target and plain_target:
            text = chr(cp) + ".de"
            kind, expected = "mapped differently", ace("".join(map(chr, target))) + ".de"
        elif (old_status == status == "valid" and old["bidi"][cp] == "NSM"
              and new["bidi"][cp] == "L"):
            # In a right-to-left label a non-spacing mark may follow a letter; an L may not.
            kind, text, expected = "Bidi class changed", "\u05D0" + chr(cp), None
        else:
            continue
        if len(kinds[kind]) < per_kind:
            kinds[kind].append((kind, cp, before, after, text, expected))
    return [case for cases in kinds.values() for case in cases]


def u32_literal(text):
    return 'U"' + "".join(c if 0x20 <= ord(c) < 0x7F and c not in '"\\' else f"\\U{ord(c):08X}"
                          for c in text) + '"'


def main():
    debian, folder, out_path = sys.argv[1:4]
    with open(os.path.join(folder, "VERSION"), encoding="utf-8") as f:
        version = f.read().strip()
    old, new = old_data(debian), new_data(folder)
    changed = changed_code_points(old, new)
    cases = sample_cases(old, new, changed)
    out = [f"// Generated by gen_unicode_changes.py from Unicode 15.0 and {version}; do not edit.",
           "#pragma once", "", "#include <string_view>", "",
           "namespace smsotp::gateway::url::idna::testing {", "",
           "struct CodePointRange {", "  char32_t first;", "  char32_t last;", "};", "",
           "// Every code point whose IDNA data differ between 15.0 and our tables.",
           "inline constexpr CodePointRange kChangedSince15[] = {"]
    out += [f"    {{0x{a:X}, 0x{b:X}}}," for a, b in ranges(changed)]
    out += ["};", "",
            "struct UnicodeChange {", "  std::string_view kind;", "  char32_t code_point;",
            "  std::string_view before;  // IDNA status and Bidi class at 15.0",
            "  std::string_view after;   // and now", "  std::u32string_view input;",
            "  std::string_view expected;  // empty: an error", "};", "",
            "inline constexpr UnicodeChange kUnicodeChanges[] = {"]
    for kind, cp, before, after, text, expected in cases:
        out.append(f'    {{"{kind}", 0x{cp:X}, "{before}", "{after}", {u32_literal(text)}, '
                   f'"{expected or ""}"}},')
    out += ["};", "", "}  // namespace smsotp::gateway::url::idna::testing", ""]
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("\n".join(out))
    print(f"{len(changed)} code points changed, {len(ranges(changed))} ranges, {len(cases)} cases")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the C++ source of the Unicode tables that domain to ASCII reads.

Usage: idna_tablegen.py <folder written by export_ucd.mjs> <output .cpp>

The folder holds the data in the Unicode Character Database's text format; README.md beside this
file tells how to make it and which versions it comes from. Its VERSION must match
kUnicodeVersion in unicode_version.h, which is what the program reports.

Every table is a sorted run list: a row holds the first code point of a run, and the run lasts
until the next row's first code point, so a lookup is one binary search. The row layouts and the
value codes are those of unicode_tables.h; keep the two in step.
"""

import os
import re
import sys

MAX_CP = 0x10FFFF

# Mapping kinds (MappingKind in unicode_tables.h).
VALID, IGNORED, DISALLOWED, MAPPED_SEQUENCE, MAPPED_DELTA, MAPPED_ALTERNATE = range(6)

# Bidi classes (BidiClass in unicode_tables.h), by their short names.
BIDI_CLASSES = ["L", "R", "AL", "EN", "ES", "ET", "AN", "CS", "NSM", "BN", "B", "S", "WS", "ON",
                "LRE", "LRO", "RLE", "RLO", "PDF", "LRI", "RLI", "FSI", "PDI"]

# Joining types (JoiningType in unicode_tables.h).
JOINING_TYPES = ["U", "C", "D", "L", "R", "T"]

HANGUL_FIRST, HANGUL_LAST = 0xAC00, 0xD7A3


def data_lines(path):
    """Yields the fields of each data line, comments and blanks dropped."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield [field.strip() for field in line.split(";")]


def cp_range(text):
    first, _, last = text.partition("..")
    return int(first, 16), int(last or first, 16)


def runs(values):
    """Collapses a per-code-point list into (first, value) runs."""
    out = []
    for cp, v in enumerate(values):
        if not out or out[-1][1] != v:
            out.append((cp, v))
    return out


def merge_alternations(rows):
    """Folds each upper/lower case alternation (a code point mapped by a delta, then a valid one,
    repeated with the same delta) into one MAPPED_ALTERNATE row. `rows` are [first, kind,
    payload] runs as idna_rows makes them; every code point keeps its kind and payload."""
    def one_long(k):
        return k + 1 < len(rows) and rows[k + 1][0] == rows[k][0] + 1

    merged = []
    i = 0
    while i < len(rows):
        first, kind, payload = rows[i]
        j = i
        # The row reads every even distance as mapped, so each mapped run it takes in must be
        # one code point long, the last one too.
        while (j + 2 < len(rows) and rows[j][1] == MAPPED_DELTA and rows[j][2] == payload
               and one_long(j) and rows[j + 1][1] == VALID and one_long(j + 1)
               and rows[j + 2][1] == MAPPED_DELTA and rows[j + 2][2] == payload
               and one_long(j + 2)):
            j += 2
        if kind == MAPPED_DELTA and j > i and rows[j][1] == MAPPED_DELTA and rows[j][2] == payload:
            # rows[i..j] alternate; rows[j] is mapped and may be followed by one valid row of
            # length one, which joins too.
            end = j + 1
            if end < len(rows) and rows[end][1] == VALID and one_long(end):
                end += 1
            merged.append([first, MAPPED_ALTERNATE, payload])
            i = end
            continue
        merged.append(rows[i])
        i += 1
    return merged


def idna_rows(unicode_dir):
    status = [None] * (MAX_CP + 1)
    mapping = [None] * (MAX_CP + 1)
    for fields in data_lines(os.path.join(unicode_dir, "IdnaMappingTable.txt")):
        first, last = cp_range(fields[0])
        st = fields[1]
        target = tuple(int(x, 16) for x in fields[2].split()) if len(fields) > 2 else ()
        # Nontransitional processing keeps deviations.
        if st in ("valid", "deviation"):
            kind = VALID
        elif st == "mapped":
            kind = MAPPED_SEQUENCE
        elif st == "ignored":
            kind = IGNORED
        elif st == "disallowed":
            kind = DISALLOWED
        else:
            sys.exit(f"unknown IDNA status {st}")
        for cp in range(first, last + 1):
            status[cp] = kind
            mapping[cp] = target if kind == MAPPED_SEQUENCE else ()
    if any(s is None for s in status):
        sys.exit("IdnaMappingTable.txt leaves code points without a status")

    # First pass: runs of equal plain status, single-code-point mappings by constant delta, and
    # longer mappings one row each.
    rows = []  # [first, kind, payload]
    for cp in range(MAX_CP + 1):
        kind = status[cp]
        if kind == MAPPED_SEQUENCE and len(mapping[cp]) == 1:
            kind, payload = MAPPED_DELTA, mapping[cp][0] - cp
        elif kind == MAPPED_SEQUENCE:
            payload = mapping[cp]
        else:
            payload = None
        if rows and kind != MAPPED_SEQUENCE and rows[-1][1] == kind and rows[-1][2] == payload:
            continue
        rows.append([cp, kind, payload])

    merged = merge_alternations(rows)

    pool = []
    pool_index = {}
    out = []
    for first, kind, payload in merged:
        if kind == MAPPED_SEQUENCE:
            if payload not in pool_index:
                pool_index[payload] = len(pool)
                pool.extend(payload)
            offset = pool_index[payload]
            if len(payload) >= 32:
                sys.exit("mapping longer than the row format allows")
            data = (offset << 5) | len(payload)
        elif kind in (MAPPED_DELTA, MAPPED_ALTERNATE):
            data = payload & 0xFFFFFFFF
        else:
            data = 0
        out.append(((first << 3) | kind, data))
    return out, pool


def canonical_data(unicode_dir):
    decomposition = {}
    for fields in data_lines(os.path.join(unicode_dir, "CanonicalDecompositions.txt")):
        cp = int(fields[0], 16)
        # Hangul syllables decompose and compose by arithmetic (normalization.cpp).
        if not HANGUL_FIRST <= cp <= HANGUL_LAST:
            decomposition[cp] = tuple(int(x, 16) for x in fields[1].split())
    excluded = set()
    for fields in data_lines(os.path.join(unicode_dir, "CompositionExclusions.txt")):
        if fields[1] == "Full_Composition_Exclusion":
            first, last = cp_range(fields[0])
            excluded.update(range(first, last + 1))

    def full(cp):
        if cp not in decomposition:
            return (cp,)
        return tuple(x for part in decomposition[cp] for x in full(part))

    full_rows = []
    pool = []
    for cp in sorted(decomposition):
        d = full(cp)
        full_rows.append((cp, len(pool), len(d)))
        pool.extend(d)
    pairs = sorted((d[0], d[1], cp) for cp, d in decomposition.items()
                   if len(d) == 2 and cp not in excluded)
    return full_rows, pool, pairs


def property_runs(path, parse, default):
    values = [default] * (MAX_CP + 1)
    for fields in data_lines(path):
        first, last = cp_range(fields[0])
        v = parse(fields[1])
        if v is None:
            continue
        for cp in range(first, last + 1):
            values[cp] = v
    return [(first << 8) | v for first, v in runs(values)]


def check_version(unicode_dir):
    """The data must be of the version that the program reports."""
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "unicode_version.h")
    with open(header, encoding="utf-8") as f:
        stated = re.search(r'kUnicodeVersion\s*=\s*"([0-9.]+)"', f.read()).group(1)
    with open(os.path.join(unicode_dir, "VERSION"), encoding="utf-8") as f:
        data = f.read().strip()
    if data != stated and not data.startswith(stated + "."):
        sys.exit(f"the data is Unicode {data}, unicode_version.h states {stated}")
    return data


def constant_name(name):
    return "k" + "".join(part.capitalize() for part in name.split("_"))


def emit_array(out, ctype, name, items, per_line=8):
    name = constant_name(name)
    out.append(f"constexpr {ctype} {name}Data[] = {{")
    for i in range(0, len(items), per_line):
        out.append("    " + ", ".join(items[i:i + per_line]) + ",")
    out.append("};")
    out.append(f"const std::span<const {ctype}> {name}{{{name}Data}};")
    out.append("")


def main():
    unicode_dir, out_path = sys.argv[1], sys.argv[2]
    version = check_version(unicode_dir)

    mapping, mapping_pool = idna_rows(unicode_dir)
    full_rows, decomposition_pool, pairs = canonical_data(unicode_dir)
    ccc = property_runs(os.path.join(unicode_dir, "DerivedCombiningClass.txt"), int, 0)
    bidi = property_runs(os.path.join(unicode_dir, "DerivedBidiClass.txt"),
                         lambda v: BIDI_CLASSES.index(v), 0)
    joining = property_runs(os.path.join(unicode_dir, "DerivedJoiningType.txt"),
                            lambda v: JOINING_TYPES.index(v), 0)
    mark = property_runs(os.path.join(unicode_dir, "DerivedGeneralCategory.txt"),
                         lambda v: 1 if v == "M" else None, 0)

    out = [f"// Generated by idna_tablegen.py from Unicode {version}; do not edit.",
           '#include "gateway/url/idna/unicode_tables.h"', "",
           "namespace smsotp::gateway::url::idna::tables {", ""]
    emit_array(out, "MappingRow", "mapping_rows",
               [f"{{0x{a:X}u, 0x{b:X}u}}" for a, b in mapping], 4)
    emit_array(out, "char32_t", "mapping_pool", [f"0x{c:X}" for c in mapping_pool])
    emit_array(out, "DecompositionRow", "decomposition_rows",
               [f"{{0x{cp:X}, {off}, {n}}}" for cp, off, n in full_rows], 4)
    emit_array(out, "char32_t", "decomposition_pool", [f"0x{c:X}" for c in decomposition_pool])
    emit_array(out, "CompositionRow", "composition_rows",
               [f"{{0x{a:X}, 0x{b:X}, 0x{c:X}}}" for a, b, c in pairs], 4)
    for name, table in (("combining_class_runs", ccc), ("bidi_class_runs", bidi),
                        ("joining_type_runs", joining), ("mark_runs", mark)):
        emit_array(out, "std::uint32_t", name, [f"0x{r:X}u" for r in table])
    out.append("}  // namespace smsotp::gateway::url::idna::tables")

    sizes = {
        "mapping_rows": (len(mapping), 8), "mapping_pool": (len(mapping_pool), 4),
        "decomposition_rows": (len(full_rows), 8),
        "decomposition_pool": (len(decomposition_pool), 4),
        "composition_rows": (len(pairs), 12), "combining_class_runs": (len(ccc), 4),
        "bidi_class_runs": (len(bidi), 4), "joining_type_runs": (len(joining), 4),
        "mark_runs": (len(mark), 4),
    }
    out.append("")
    out.append("// Table sizes (entries, bytes):")
    total = 0
    for name, (n, size) in sizes.items():
        out.append(f"//   {constant_name(name)}: {n}, {n * size}")
        total += n * size
    out.append(f"//   total: {total} bytes")

    text = "\n".join(out) + "\n"
    tmp = out_path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, out_path)


if __name__ == "__main__":
    main()

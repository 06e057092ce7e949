#!/usr/bin/env python3
"""The table generator's row merging: every code point must keep its kind and target."""

import os
import sys
import unittest

sys.path.insert(0, sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), "..", "..", "..", "..", "src", "gateway", "url", "idna", "gen"))
import idna_tablegen as gen  # noqa: E402

VALID, MAPPED = gen.VALID, gen.MAPPED_DELTA


def expand(rows, last):
    """(kind, delta) of every code point up to `last`, as the C++ lookup reads the rows."""
    out = []
    for i, (first, kind, payload) in enumerate(rows):
        end = rows[i + 1][0] if i + 1 < len(rows) else last + 1
        for cp in range(first, end):
            if kind == gen.MAPPED_ALTERNATE:
                out.append((MAPPED, payload) if (cp - first) % 2 == 0 else (VALID, None))
            else:
                out.append((kind, payload))
    return out


class MergeAlternations(unittest.TestCase):
    CASES = {
        # U+1D2E mapped, U+1D2F valid, U+1D30..U+1D31 mapped by one delta: a run of two ends it.
        "mapped run of two after an alternation": [
            [0x1D2E, MAPPED, -0x1CCC], [0x1D2F, VALID, None], [0x1D30, MAPPED, -0x1CCC],
            [0x1D32, VALID, None]],
        "plain alternation with a valid tail": [
            [0x100, MAPPED, 1], [0x101, VALID, None], [0x102, MAPPED, 1], [0x103, VALID, None],
            [0x104, MAPPED, 1], [0x105, VALID, None], [0x106, gen.DISALLOWED, None]],
        "valid run of two inside": [
            [0x100, MAPPED, 1], [0x101, VALID, None], [0x103, MAPPED, 1], [0x104, VALID, None]],
        "mapped run of three at the end": [
            [0x100, MAPPED, 1], [0x101, VALID, None], [0x102, MAPPED, 1], [0x103, VALID, None],
            [0x104, MAPPED, 1], [0x107, gen.IGNORED, None]],
        "deltas that differ": [
            [0x100, MAPPED, 1], [0x101, VALID, None], [0x102, MAPPED, 2], [0x103, VALID, None]],
    }

    def test_every_code_point_keeps_its_mapping(self):
        for name, rows in self.CASES.items():
            with self.subTest(name):
                last = rows[-1][0] + 3
                self.assertEqual(expand(gen.merge_alternations(rows), last), expand(rows, last))

    def test_alternations_fold_into_one_row(self):
        merged = gen.merge_alternations(self.CASES["plain alternation with a valid tail"])
        self.assertEqual(merged[0], [0x100, gen.MAPPED_ALTERNATE, 1])
        self.assertEqual(len(merged), 2)


if __name__ == "__main__":
    unittest.main()

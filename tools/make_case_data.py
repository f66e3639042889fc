#!/usr/bin/env python3
"""Writes src/base/case_data.cpp: the Unicode case data that lower-casing needs, from Python's own Unicode database.
It is checked in, so a build does not run this; run ./dev format afterwards."""

import pathlib
import sys
import unicodedata

OUTPUT = pathlib.Path(__file__).resolve().parent.parent / "src/base/case_data.cpp"
SIGMA, FINAL_SIGMA = "\u03a3", "\u03c2"


def characters():
    return (code for code in range(sys.maxunicode + 1) if not 0xD800 <= code <= 0xDFFF)


def lower_case_runs():
    """Runs of characters whose lower case is one character at the same distance, every `stride` characters."""
    runs = []
    for code in characters():
        lower = chr(code).lower()
        if len(lower) != 1 or lower == chr(code):
            continue
        delta = ord(lower) - code
        if runs and runs[-1][2] == delta:
            first, last, _, stride = runs[-1]
            if code - last == stride or (first == last and code - last == 2):
                runs[-1][1], runs[-1][3] = code, code - last
                continue
        runs.append([code, code, delta, 1])
    assert all(before[1] < after[0] for before, after in zip(runs, runs[1:])), "runs that overlap"
    return runs


def ranges_where(holds):
    found = []
    for code in characters():
        if holds(code):
            if found and found[-1][1] == code - 1:
                found[-1][1] = code
            else:
                found.append([code, code])
    return found


# Python implements the final form of sigma, which is how these two properties are read out of it.
def is_cased(code):
    return (chr(code) + SIGMA).lower().endswith(FINAL_SIGMA)


def is_only_case_ignorable(code):
    """Case-ignorable and not cased: what may stand between a cased letter and a final sigma."""
    return not is_cased(code) and ("A" + chr(code) + SIGMA).lower().endswith(FINAL_SIGMA)


def rows(table):
    """Characters in hexadecimal, other numbers in decimal."""
    def row(first, last, *rest):
        return "{" + ", ".join([f"0x{first:X}", f"0x{last:X}", *map(str, rest)]) + "}"
    return ", ".join(row(*each) for each in table)


def main():
    multiple = {code: chr(code).lower() for code in characters() if len(chr(code).lower()) > 1}
    assert multiple == {0x130: "i\u0307"}, f"more than one character of lower case: {multiple}"
    lower = rows(lower_case_runs())
    cased, ignorable = rows(ranges_where(is_cased)), rows(ranges_where(is_only_case_ignorable))
    OUTPUT.write_text(f"""// Written by tools/make_case_data.py from Unicode {unicodedata.unidata_version}; do not edit.
#include "base/case_data.h"

#include <array>

namespace tulm::case_data {{
namespace {{

constexpr auto LOWER_CASE = std::to_array<LowerCaseRun>({{{lower}}});
constexpr auto CASED = std::to_array<CharRange>({{{cased}}});
constexpr auto ONLY_CASE_IGNORABLE = std::to_array<CharRange>({{{ignorable}}});

}}  // namespace

std::span<const LowerCaseRun> lower_case() {{
    return LOWER_CASE;
}}

std::span<const CharRange> cased() {{
    return CASED;
}}

std::span<const CharRange> only_case_ignorable() {{
    return ONLY_CASE_IGNORABLE;
}}

}}  // namespace tulm::case_data
""")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes src/base/format_data.cpp: the ranges of Unicode's format characters (general category Cf), from Python's own
Unicode database. It is checked in, so a build does not run this; run ./dev format afterwards."""

import pathlib
import unicodedata

from make_case_data import ranges_where, rows

OUTPUT = pathlib.Path(__file__).resolve().parent.parent / "src/base/format_data.cpp"


def main():
    ranges = rows(ranges_where(lambda code: unicodedata.category(chr(code)) == "Cf"))
    OUTPUT.write_text(f"""// Written by tools/make_format_data.py from Unicode {unicodedata.unidata_version}; do not edit.
#include "base/format_data.h"

#include <array>

namespace tulm::format_data {{
namespace {{

constexpr auto FORMAT = std::to_array<case_data::CharRange>({{{ranges}}});

}}  // namespace

std::span<const case_data::CharRange> format_characters() {{
    return FORMAT;
}}

}}  // namespace tulm::format_data
""")


if __name__ == "__main__":
    main()

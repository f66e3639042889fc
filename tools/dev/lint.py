"""Runs clang-tidy with the checks of .clang-tidy, checks that includes point only down the layout of src/, and
reads the Python with pyflakes for names that are unused or undefined.

    ./dev lint                  every source of src/, server/, tests/, bench/ and tools/
    ./dev lint src/net          the sources under some folders or files

The sources of the Linux build are read with the flags of the preset linux-asan. Those that only the Windows build
has (src/platform/windows, tests/windows, the gallery and the lab's programs) are read with the flags of the preset
windows, by Clang for the MinGW target. tests/fuzz builds only in the preset linux-fuzz, and is not read.
"""

import json
import re
import subprocess
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from . import cmake
from .paths import LOGS, ROOT
from .steps import Failure, say

CLANG_TIDY = "clang-tidy-19"
PYFLAKES = "pyflakes3"
FOLDERS = ("src", "server", "tests", "bench", "tools")
SIDE_BY_SIDE = 8
# The compile commands are GCC's. Clang knows not all of its warning options, and blames the callers of libstdc++ 12's
# stable_sort for what it does inside (as the Clang builds of cmake/compiler.cmake say too).
COMMON_OPTIONS = ["--quiet", "--extra-arg=-Wno-unknown-warning-option", "--extra-arg=-Wno-deprecated-declarations"]
# MinGW's headers declare the entry points of a COM DLL, which GCC, unlike Clang, lets the definition export.
WINDOWS_OPTIONS = ["--extra-arg=--target=x86_64-w64-mingw32", "--extra-arg=-Wno-dll-attribute-on-redeclaration"]

# Each folder of src/ may include only those before it. platform/windows belongs to platform.
LAYOUT = ("base", "platform", "media", "core", "net", "host", "ui", "viewer", "service", "home", "app")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([a-z_]+)/', re.MULTILINE)


def add_arguments(parser):
    parser.add_argument("paths", nargs="*", help="folders or files, relative to the checkout")


def run(arguments):
    wanted = [(ROOT / path).resolve() for path in arguments.paths] or [ROOT / folder for folder in FOLDERS]
    upward = includes_against_layout()
    _print(upward)
    python = _pyflakes(wanted)
    _print(python)
    linux = cmake.configure("linux-asan")
    windows = cmake.configure("windows")
    on_linux = _sources(linux, wanted)
    jobs = [(file, linux, []) for file in on_linux]
    jobs += [(file, windows, WINDOWS_OPTIONS) for file in sorted(set(_sources(windows, wanted)) - set(on_linux))]
    if not jobs and not _python_files(wanted):
        raise Failure("no source of the builds and no Python is in " + " or ".join(arguments.paths))
    say(f"clang-tidy over {len(jobs)} sources, {SIDE_BY_SIDE} at a time")
    with ThreadPoolExecutor(SIDE_BY_SIDE) as pool:
        findings = [text for text in pool.map(lambda job: _tidy(*job), jobs) if text]
    log = LOGS / "lint.log"
    log.parent.mkdir(parents=True, exist_ok=True)
    log.write_text("\n".join(python + findings))
    _print(findings)
    if findings or upward or python:
        print(f"{len(findings)} sources with findings, {len(upward)} includes up the layout, {len(python)} lines of "
              f"pyflakes; the log is {log}")
        return 1
    return 0


def _python_files(wanted):
    return sorted({file for path in wanted for file in ([path] if path.is_file() else path.rglob("*.py"))
                   if file.suffix == ".py"})


def _pyflakes(wanted):
    """What pyflakes says of the Python files among those wanted, a line each."""
    files = _python_files(wanted)
    if not files:
        return []
    result = subprocess.run([PYFLAKES, *files], cwd=ROOT, capture_output=True, text=True)
    return (result.stdout + result.stderr).splitlines()


def includes_point_down():
    """The include check alone, which takes no time, for ./dev test."""
    upward = includes_against_layout()
    _print(upward)
    return not upward


def includes_against_layout():
    """Every `#include "folder/..."` of src/ whose folder comes later in the layout than the includer's."""
    source = ROOT / "src"
    found = []
    for path in sorted(source.rglob("*")):
        if path.suffix not in (".h", ".cpp") or path.parent == source:
            continue
        folder = path.relative_to(source).parts[0]
        text = path.read_text()
        for match in INCLUDE.finditer(text):
            included = match[1]
            if included in LAYOUT and LAYOUT.index(included) > LAYOUT.index(folder):
                line = text.count("\n", 0, match.start()) + 1
                found.append(f"{path.relative_to(ROOT)}:{line}: {folder}/ includes {included}/, which comes later")
    return found


def _print(lines):
    for line in lines:
        print(line)


def _sources(build, wanted):
    commands = json.loads((build / "compile_commands.json").read_text())
    files = {Path(command["file"]).resolve() for command in commands}
    return sorted(file for file in files if any(file == path or file.is_relative_to(path) for path in wanted))


def _tidy(file, build, options):
    done = subprocess.run([CLANG_TIDY, "-p", build, *COMMON_OPTIONS, *options, file], capture_output=True, text=True,
                          errors="replace", cwd=ROOT)
    # Findings are on stdout; on stderr are the counts of those not shown, and why a source could not be read.
    if done.returncode == 0 and not done.stdout.strip():
        return ""
    return done.stdout.strip() or f"{file}: clang-tidy failed\n{done.stderr.strip()}"

"""Runs the benchmarks: every file in bench/, or those named.

Each figure is one line: name, what was measured, the target, and `ok` or `short`.
"""

import subprocess
import sys

from . import build, cmake
from .paths import ROOT
from .steps import Failure
from .test import ISOLATED

BENCH = ROOT / "bench"


def add_arguments(parser):
    parser.add_argument("names", nargs="*", metavar="name", help="a file in bench/ or a figure that it reports")


def run(arguments):
    files = [file for file in sorted([*BENCH.glob("*.cpp"), *BENCH.glob("*.py")]) if _is_chosen(file, arguments.names)]
    if not files:
        raise Failure(f"no benchmark in {BENCH} is named {' or '.join(arguments.names)}")
    commands = _native_commands([file.stem for file in files if file.suffix == ".cpp"])
    commands += _script_commands([file for file in files if file.suffix == ".py"])
    broken = [command[-1] for command in commands if subprocess.run(command, cwd=ROOT).returncode != 0]
    if broken:
        raise Failure("\n".join(f"{program} did not run to its end" for program in broken))
    return 0


def _is_chosen(file, names):
    return not names or any(name.replace("-", "_") == file.stem or f'"{name}"' in file.read_text() for name in names)


def _native_commands(names):
    if not names:
        return []
    folder = cmake.build("linux-release", *(f"{name}_bench" for name in names))
    return [[*ISOLATED, folder / "bench" / f"{name}_bench"] for name in names]


def _script_commands(scripts):
    if scripts:
        build.for_the_lab()
    return [[sys.executable, script] for script in scripts]

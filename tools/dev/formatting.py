"""Formats the C++ sources."""

import subprocess

from .paths import ROOT

CLANG_FORMAT = "clang-format-19"
FOLDERS = ("src", "server", "tests", "bench", "tools")


def add_arguments(parser):
    parser.add_argument("--check", action="store_true", help="only say what is not formatted")


def run(arguments):
    return 0 if (is_formatted() if arguments.check else _clang_format("-i")) else 1


def is_formatted():
    return _clang_format("--dry-run", "--Werror")


def _clang_format(*options):
    sources = [str(path) for folder in FOLDERS for path in (ROOT / folder).rglob("*") if path.suffix in (".h", ".cpp")]
    command = ["xargs", "--null", "--max-args=32", "--max-procs=8", CLANG_FORMAT, *options]
    return subprocess.run(command, input="\0".join(sources), text=True).returncode == 0

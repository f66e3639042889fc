"""Runs a Python script that uses the lab, with the programs freshly built."""

import subprocess
import sys

from . import build


def add_arguments(parser):
    parser.add_argument("script", help="a file, or - for the standard input")
    parser.add_argument("arguments", nargs="...")


def run(arguments):
    build.for_the_lab()
    return subprocess.run([sys.executable, arguments.script, *arguments.arguments]).returncode

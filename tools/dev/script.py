"""Runs a Python script that uses the lab, with the programs freshly built."""

import shutil
import subprocess
import sys

from . import build


def add_arguments(parser):
    parser.add_argument("script", help="a file, or - for the standard input")
    parser.add_argument("arguments", nargs="...")


def run(arguments):
    build.for_the_lab()
    return subprocess.run([sys.executable, arguments.script, *arguments.arguments]).returncode


def run_module(module, folder):
    """Runs a lab module that leaves its pictures in `folder`, emptied first."""
    build.for_the_lab()
    shutil.rmtree(folder, ignore_errors=True)
    return subprocess.run([sys.executable, "-m", module, folder]).returncode

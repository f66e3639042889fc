"""Builds build/OSKATULM.exe and build/oskatulm-server.

    ./dev build                       both programs
    ./dev build windows               everything of one preset
    ./dev build linux-asan tulm_net   some targets of one preset
"""

from . import cmake, libraries
from .paths import EXE, ROOT, SERVER
from .steps import say


def add_arguments(parser):
    parser.add_argument("preset", nargs="?", choices=cmake.PRESETS)
    parser.add_argument("targets", nargs="*")


def run(arguments):
    if arguments.preset:
        cmake.build(arguments.preset, *arguments.targets)
        return 0
    programs()
    for program in (EXE, SERVER):
        say(f"{program.relative_to(ROOT)} is ready")
    return 0


def programs():
    libraries.provide("windows", "linux")
    cmake.build("windows", "OSKATULM")
    cmake.build("linux-release", "oskatulm-server")


def for_the_lab():
    programs()
    cmake.build("windows", "lab_programs")

"""Takes screenshots of the home window under build/screenshots/: every card and dialog in English and Arabic, and the
whole window in all five languages, at 840 x 640, at its minimum size and at 150 %."""

from . import script
from .paths import BUILD


def add_arguments(parser):
    pass


def run(arguments):
    return script.run_module("lab.home_screens", BUILD / "screenshots")

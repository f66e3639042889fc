"""Takes screenshots of the home window under build/screenshots/: every card and dialog in English and Arabic, and the
whole window in all five languages, at 840 x 640, at its minimum size and at 150 %."""

import shutil
import subprocess
import sys

from . import build
from .paths import BUILD

FOLDER = BUILD / "screenshots"


def add_arguments(parser):
    pass


def run(arguments):
    build.for_the_lab()
    shutil.rmtree(FOLDER, ignore_errors=True)
    return subprocess.run([sys.executable, "-m", "lab.home_screens", FOLDER]).returncode

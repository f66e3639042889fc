"""Opens the home window of a lab PC and prints the ID and password of a second one to connect to. Without a display,
plays the whole story between two lab PCs instead and saves a screenshot of each step under build/demo/."""

import shutil
import subprocess
import sys

from . import build
from .paths import BUILD

FOLDER = BUILD / "demo"


def add_arguments(parser):
    pass


def run(arguments):
    build.for_the_lab()
    shutil.rmtree(FOLDER, ignore_errors=True)
    return subprocess.run([sys.executable, "-m", "lab.home_demo", FOLDER]).returncode

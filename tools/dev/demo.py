"""Opens the home window of a lab PC and prints the ID and password of a second one to connect to. Without a display,
plays the whole story between two lab PCs instead and saves a screenshot of each step under build/demo/."""

from . import script
from .paths import BUILD


def add_arguments(parser):
    pass


def run(arguments):
    return script.run_module("lab.home_demo", BUILD / "demo")

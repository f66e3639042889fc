"""`./dev demo`: with a display, opens the home window of a lab PC on it and prints the ID and password of a second lab
PC to connect to; without one, plays the whole story and leaves a screenshot of each step. `python3 -m lab.home_demo
FOLDER`"""

import os
import sys
from pathlib import Path

from .home_story import SCREEN, Story
from .home_window import HomeWindow
from .lab import Lab


def on_this_display(display):
    with Lab() as lab:
        lab.server()
        there = lab.pc("there", size=SCREEN, fonts=True)
        here = lab.pc("here", display=display, fonts=True)
        # Nobody sits at that PC to accept.
        there.data_folder.mkdir(parents=True)
        (there.data_folder / "ask.txt").write_text("0")
        pc_id, password = HomeWindow(there).shown_id_and_password()
        home = HomeWindow(here)
        print(f"Another lab PC waits for you: ID {pc_id[:3]} {pc_id[3:6]} {pc_id[6:]}, password {password}. "
              "Close the home window to end the demo.", flush=True)
        home.process.wait(timeout=None)


def without_display(folder):
    folder.mkdir(parents=True, exist_ok=True)
    with Lab() as lab:
        Story(lab, photos=folder).play()
    print(f"The story played; its screenshots are in {folder}")


if __name__ == "__main__":
    if display := os.environ.get("DISPLAY"):
        on_this_display(display)
    else:
        without_display(Path(sys.argv[1]))

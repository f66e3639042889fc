"""Screenshots of the home window for looking at: every card and dialog in English and Arabic, and the whole window in
every language, at its first size, at its minimum size and at 150 %. `python3 -m lab.home_screens FOLDER`"""

import sys
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from . import wire
from .home_window import HomeWindow, approval_boxes
from .lab import Lab
from .scripted_viewer import DEFAULT_PORT, ScriptedViewer
from .waiting import wait_until

LANGUAGES = ("en", "ar", "fr", "tr", "es")
MIRRORED = ("en", "ar")
MIN_SIZE = (720, 500)
DIALOGS = {"settings": {"OSKATULM_SHOW_SETTINGS": ""}, "help": {"OSKATULM_SHOW_HELP": ""},
           "multi-run": {"OSKATULM_TEST_MANY": "hostname"}}
STILL_SECONDS = 0.5


def settled(window):
    """The window's picture once it has stopped changing."""
    def still():
        first = window.screenshot()
        time.sleep(STILL_SECONDS)
        second = window.screenshot()
        return first.tobytes() == second.tobytes() and second
    return wait_until(still, "a still window")


class Photographer:
    def __init__(self, folder):
        self.folder = folder
        folder.mkdir(parents=True, exist_ok=True)
        self.taken = []

    def save(self, picture, name):
        picture.save(self.folder / f"{name}.png")
        self.taken.append(name)

    def cards(self, home, language, names):
        picture = settled(home.window)
        for name, card in zip(names, home.cards(picture)):
            self.save(picture.crop(card), f"card-{name}-{language}")

    def main_windows(self, lab):
        pc = lab.pc(fonts=True, size=(1000, 760))
        for language in LANGUAGES:
            home = HomeWindow(pc, language)
            home.this_pc()
            self.save(settled(home.window), f"main-{language}")
            if language in MIRRORED:
                self.cards(home, language, ("this-pc", "connect", "book"))
                home.window.resize(*MIN_SIZE)
                wait_until(lambda: home.window.size == MIN_SIZE, "the minimum size")
                self.save(settled(home.window), f"main-min-{language}")
            home.close()

    def session(self, lab):
        """An approval prompt, then the current session with a line each way and a received file."""
        pc = lab.pc(fonts=True, size=(1000, 760))
        for language in MIRRORED:
            home = HomeWindow(pc, language)
            _, password = home.copy_id_and_password()
            with ThreadPoolExecutor() as pool:
                waiting = pool.submit(ScriptedViewer, pc.node.connect(pc.address, DEFAULT_PORT), password)
                [(accept, _)] = home.approvals()
                picture = settled(home.window)
                self.save(picture.crop(approval_boxes(picture, home.scale)[0]), f"card-approval-{language}")
                self.save(picture, f"main-approval-{language}")
                home.click(accept)
                viewer = waiting.result()
            viewer.send_file("notes.txt", b"a few notes\n")
            viewer.sync()
            viewer.send(*[wire.Chat(text) for text in ("Hello, can you see me?", "مرحبا")])
            wait_until(lambda: len(home.session_card()) >= 3, "the lines in the current session card")
            # xdotool types only what the PC's keyboard layout has, which is the English one.
            home.say("Yes, go ahead.")
            wait_until(lambda: len(home.session_card()) >= 4, "the answer in the current session card")
            picture = settled(home.window)
            self.save(picture.crop(home.cards(picture)[2]), f"card-session-{language}")
            self.save(picture, f"main-session-{language}")
            viewer.close()
            home.close()

    def scaled(self, lab):
        pc = lab.pc(fonts=True, dpi=144, size=(1400, 1040))
        for language in MIRRORED:
            home = HomeWindow(pc, language, scale=1.5)
            home.this_pc()
            self.save(settled(home.window), f"main-150-{language}")
            home.close()

    def dialogs(self, lab):
        pc = lab.pc(fonts=True, size=(1000, 760))
        for name, variables in DIALOGS.items():
            for language in MIRRORED:
                home = HomeWindow(pc, language, env=variables)
                time.sleep(2)
                self.save(settled(home.window), f"dialog-{name}-{language}")
                home.close()


def take_screenshots(folder):
    photographer = Photographer(folder)
    with Lab() as lab:
        for part in (photographer.main_windows, photographer.session, photographer.scaled, photographer.dialogs):
            part(lab)
    return photographer.taken


if __name__ == "__main__":
    taken = take_screenshots(Path(sys.argv[1]))
    print(f"{len(taken)} screenshots in {sys.argv[1]}")

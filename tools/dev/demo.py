"""Shows the program at work: a server and two PCs on this machine, one sharing its screen and one controlling it.

    ./dev demo                 the helping PC's windows appear on $DISPLAY until Enter is pressed
    ./dev demo --shots FOLDER  without a display: saves what both PCs show (by default into build/demo)

The sharing PC runs `OSKATULM.exe host` beside a sample window; the helping PC reaches it by its ID through the
server with `OSKATULM.exe connect`, which opens the viewer window.
"""

import os

from . import build
from .paths import BUILD
from .steps import say

# How near a pixel of the viewer window must come to the sample window's colours, after JPEG and scaling.
TOLERANCE = 24


def add_arguments(parser):
    parser.add_argument("--shots", metavar="FOLDER", help="save screenshots instead of showing the windows")


def run(arguments):
    import lab  # needs packages that may only just have been installed
    from lab import sample_window, shapes

    display = None if arguments.shots else os.environ.get("DISPLAY")
    shots = BUILD / "demo" if arguments.shots is None and not display else arguments.shots
    build.for_the_lab()
    with lab.Lab() as the_lab:
        say("Starting the server and two PCs")
        the_lab.server()
        sharing = the_lab.pc("sharing")
        helping = the_lab.pc("helping", display=display)
        sharing.sample_window()
        host = lab.ConsoleHost(sharing).wait_until_online()
        say(f"The sharing PC is online with the ID {host.id} and the password {host.password}")

        viewer = helping.start("connect", host.id, env={"OSKATULM_PASSWORD": host.password})
        lab.wait_until(lambda: viewer.exit_code is not None or helping.screen.windows("OSKA TULM - "), "the viewer")
        if viewer.exit_code is not None:
            print(viewer)
            return 1
        if not shots:
            say("The viewer window shows the sharing PC and takes your mouse and keys. Press Enter to end")
            input()
            return 0
        lab.wait_until(lambda: shapes.has_colour(helping.screen.screenshot(), sample_window.BLOCKS[0], TOLERANCE).any(),
                       "the sharing PC's screen in the viewer")
        return _save(shots, sharing, helping)


def _save(folder, *pcs):
    folder = os.path.abspath(folder)
    os.makedirs(folder, exist_ok=True)
    for pc in pcs:
        path = os.path.join(folder, f"{pc.name}.png")
        pc.screen.screenshot().save(path)
        say(f"Saved {path}")
    return 0

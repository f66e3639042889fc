"""How long from a click in the viewer's window to the changed picture on its canvas, between 1280 x 720 lab PCs."""

import statistics
from pathlib import Path

from lab import ConsoleHost, Lab
from lab.figures import report
from lab.viewer_window import ViewerWindow

ROUNDS = 40
HOST_SIZE = (1280, 720)
# Besides one screen copy on the host: what the Windows code path may add, and the picture's way through the window.
ALLOWANCE_MS = 50 + 15
CLICK_TIMER = Path(__file__).parents[1] / "tests/lab/click_timer.py"


def on_screen(window, picture, x, y):
    left, top, _, _ = window.window.area
    return (left + round(picture.left + (x + 0.5) * picture.width / HOST_SIZE[0]),
            top + round(picture.top + (y + 0.5) * picture.height / HOST_SIZE[1]))


with Lab() as lab:
    sharing, watching = lab.pcs("host", "viewer")
    sharing.sample_window()
    copy_size, copy_ms = sharing.run(exe=r"C:\lab\screen_copy.exe").check().stdout.decode().split()
    window = ViewerWindow(watching, sharing.address, ConsoleHost(sharing).password)
    picture = window.picture()
    # A click in the text, which leaves the marker in the middle to show that the host saw it.
    click = on_screen(window, picture, 300, 500)
    marker = on_screen(window, picture, HOST_SIZE[0] // 2, HOST_SIZE[1] // 2)
    timed = watching.node.run("python3", CLICK_TIMER, *click, *marker, ROUNDS, timeout=ROUNDS * 10)
    times = [float(line) for line in timed.split()]
    assert len(times) == ROUNDS
    median = statistics.median(times)
    report("input-to-picture", median, "ms", at_most=ALLOWANCE_MS + float(copy_ms),
           detail=f"of {ROUNDS}, fastest {min(times):.1f}, slowest {max(times):.1f}; screen copy {copy_ms} ms")

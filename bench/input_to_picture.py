"""How long from a click in the viewer's window to the changed picture on its canvas, between 1280 x 720 lab PCs."""

import statistics
from pathlib import Path

from lab import ConsoleHost, Lab
from lab.figures import report
from lab.viewer_window import REMOTE_SIZE, ViewerWindow

ROUNDS = 40
# Besides one screen copy on the host: what the Windows code path may add, and the picture's way through the window.
ALLOWANCE_MS = 50 + 15
CLICK_TIMER = Path(__file__).parents[1] / "tests/lab/click_timer.py"

with Lab() as lab:
    sharing, watching = lab.pcs("host", "viewer")
    sharing.sample_window()
    copy_size, copy_ms = sharing.run(exe=r"C:\lab\screen_copy.exe").check().stdout.decode().split()
    window = ViewerWindow(watching, sharing.address, ConsoleHost(sharing).password)
    left, top, _, _ = window.window.area
    in_window = window.remote_points()

    def on_screen(x, y):
        inside_x, inside_y = in_window(x, y)
        return left + round(inside_x), top + round(inside_y)

    # A click in the text, which leaves the marker in the middle to show that the host saw it.
    click, marker = on_screen(300, 500), on_screen(REMOTE_SIZE[0] // 2, REMOTE_SIZE[1] // 2)
    timed = watching.node.run("python3", CLICK_TIMER, *click, *marker, ROUNDS, timeout=ROUNDS * 10)
    times = [float(line) for line in timed.split()]
    assert len(times) == ROUNDS
    report("input-to-picture", statistics.median(times), "ms", at_most=ALLOWANCE_MS + float(copy_ms),
           detail=f"of {ROUNDS}, fastest {min(times):.1f}, slowest {max(times):.1f}; {copy_size} copied in {copy_ms} ms")

"""How long from a click in the viewer's window to the changed picture on its canvas, between 1280 x 720 lab PCs.

The figure is broken down by what can be seen from outside the two programs: the viewer's session traffic, stamped by
the viewer PC's kernel, and the moment at which the host's sample window has drawn its answer to the press.
"""

import statistics
from pathlib import Path

from lab import ConsoleHost, Lab
from lab.figures import report
from lab.viewer_window import REMOTE_SIZE, ViewerWindow

ROUNDS = 40
# Besides one screen copy on the host: what the Windows code path may add, and the picture's way through the window.
ALLOWANCE_MS = 50 + 15
CLICK_TIMER = Path(__file__).parents[1] / "tests/lab/click_timer.py"
# From one moment to the next, in the order in which a click becomes a picture.
STAGES = (("the viewer sent the click", None, "sent"), ("the host's program drew its answer", "sent", "shown"),
          ("the host captured, coded and sent it", "shown", "arrived"), ("the wire", "arrived", "received"),
          ("the viewer decoded it", "received", "acknowledged"), ("and drew it", "acknowledged", "changed"))


def parse(line):
    total, start, *wire = line.split()
    moments = dict(zip(("sent", "arrived", "received", "acknowledged"), wire))
    return float(total), float(start), {name: float(value) for name, value in moments.items() if value != "-"}


def breakdown(rounds, shown_at):
    """The median of each stage over the rounds in which both of its ends were seen."""
    stages = {name: [] for name, _, _ in STAGES}
    for total, start, moments in rounds:
        moments = moments | {"changed": total}
        # The sample window notes the press right after it has drawn its answer, and presses come 0.4 s apart.
        shown = next((moment - start for moment in shown_at if 0 <= moment - start < total / 1000), None)
        if shown is not None:
            moments["shown"] = shown * 1000
        for name, since, until in STAGES:
            if (since is None or since in moments) and until in moments:
                stages[name].append(moments[until] - moments.get(since, 0))
    return ", ".join(f"{name} {statistics.median(times):.1f}" if times else f"{name} unseen"
                     for name, times in ((name, stages[name]) for name, _, _ in STAGES))


with Lab() as lab:
    sharing, watching = lab.pcs("host", "viewer")
    sample = sharing.sample_window()
    copy_size, copy_ms = sharing.run(exe=r"C:\lab\screen_copy.exe").check().stdout.decode().split()
    window = ViewerWindow(watching, sharing.address, ConsoleHost(sharing).password)
    left, top, _, _ = window.window.area
    in_window = window.remote_points()

    def on_screen(x, y):
        inside_x, inside_y = in_window(x, y)
        return left + round(inside_x), top + round(inside_y)

    # A click in the text, which leaves the marker in the middle to show that the host saw it.
    click, marker = on_screen(300, 500), on_screen(REMOTE_SIZE[0] // 2, REMOTE_SIZE[1] // 2)
    timed = watching.node.run("python3", CLICK_TIMER, *click, *marker, ROUNDS, sharing.address, timeout=ROUNDS * 10)
    rounds = [parse(line) for line in timed.splitlines()]
    assert len(rounds) == ROUNDS
    times = [total for total, _, _ in rounds]
    shown_at = [moment for moment, line in sample.process.timed_lines if line.startswith("down left")]
    report("input-to-picture", statistics.median(times), "ms", at_most=ALLOWANCE_MS + float(copy_ms),
           detail=f"of {ROUNDS}, fastest {min(times):.1f}, slowest {max(times):.1f}; {copy_size} copied in {copy_ms} ms")
    print(f"  medians in ms: {breakdown(rounds, shown_at)}", flush=True)

"""An idle home window must cost next to nothing: it wakes twice a second to show what changed elsewhere, and no more."""

import time
from pathlib import Path

from lab import Lab
from lab.figures import report
from lab.home_window import HomeWindow

SETTLING_SECONDS = 10
COUNTED_SECONDS = 30
WATCHED_SECONDS = 120
FRAMES = Path(__file__).parents[1] / "tests/lab/frames.py"


def memory_of(process):
    return process.status("RssAnon") / 1024


with Lab() as lab:
    lab.server()
    pc = lab.pc(fonts=True)
    home = HomeWindow(pc)
    home.this_pc()
    home.window.move(1, 1)
    time.sleep(SETTLING_SECONDS)
    began, before = time.monotonic(), memory_of(home.process)

    counter = pc.node.start("/usr/bin/python3", FRAMES, COUNTED_SECONDS)
    counter.wait_for_line("^ready$")
    counter.finish(timeout=COUNTED_SECONDS + 30).check()
    seconds = [int(line) for line in counter.lines if line.isdigit()]
    time.sleep(max(0, WATCHED_SECONDS - (time.monotonic() - began)))
    after = memory_of(home.process)

    report("home-idle", max(seconds), "frames/s", at_most=3,
           detail=f"{sum(seconds) / len(seconds):.2f} on average over {len(seconds)} s")
    report("home-idle memory", after - before, "MiB", at_most=1,
           detail=f"{before:.1f} MiB to {after:.1f} MiB in {WATCHED_SECONDS} s")

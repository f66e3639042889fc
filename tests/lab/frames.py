"""Counts the frames that reach a lab PC's screen: run inside the PC's node, it prints one line per second with the
number of times that the screen was drawn on in it. `python3 frames.py SECONDS`"""

import sys
import time

from Xlib import display
from Xlib.ext import damage


def main(seconds):
    screen = display.Display()
    screen.damage_query_version()  # the server enables the extension for a client only after this
    root = screen.screen().root
    tracker = root.damage_create(damage.DamageReportNonEmpty)
    print("ready", flush=True)
    end = time.monotonic() + seconds
    while (now := time.monotonic()) < end:
        second_end, count = min(now + 1, end), 0
        while time.monotonic() < second_end:
            while screen.pending_events():
                if screen.next_event().type == screen.extension_event.DamageNotify:
                    count += 1
                    screen.damage_subtract(tracker)
            time.sleep(0.005)
        print(count, flush=True)


if __name__ == "__main__":
    main(float(sys.argv[1]))

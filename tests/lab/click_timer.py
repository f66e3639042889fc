"""Clicks at one point of an X screen and times how long until a pixel at another point changes its colour.

Runs on a node, as `python3 click_timer.py CLICK_X CLICK_Y WATCH_X WATCH_Y ROUNDS`, and prints one line of
milliseconds per round. The click and the look both go through one X connection, so no other program's start-up
counts, and the pixel is read on its own, which takes well under a millisecond.
"""

import ctypes
import sys
import time

CHANGE = 60  # in the sum of the three channels
SETTLE_SECONDS = 0.4
GIVE_UP_SECONDS = 5
Z_PIXMAP, ALL_PLANES = 2, 0xFFFFFFFF


def open_x():
    x = ctypes.CDLL("libX11.so.6")
    test = ctypes.CDLL("libXtst.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XGetImage.restype = ctypes.c_void_p
    x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                            ctypes.c_ulong, ctypes.c_int]
    x.XGetPixel.restype = ctypes.c_ulong
    x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
    x.XFree.argtypes = [ctypes.c_void_p]
    x.XFlush.argtypes = x.XSync.argtypes = [ctypes.c_void_p]
    for name in ("XTestFakeMotionEvent", "XTestFakeButtonEvent"):
        getattr(test, name).argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
    test.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("no X display")
    return x, test, display, x.XDefaultRootWindow(display)


def main(click_x, click_y, watch_x, watch_y, rounds):
    x, test, display, root = open_x()

    def colour():
        image = x.XGetImage(display, root, watch_x, watch_y, 1, 1, ALL_PLANES, Z_PIXMAP)
        value = x.XGetPixel(image, 0, 0)
        x.XFree(image)
        return sum((value >> shift) & 0xFF for shift in (16, 8, 0))

    test.XTestFakeMotionEvent(display, -1, click_x, click_y, 0)
    x.XSync(display, 0)
    time.sleep(SETTLE_SECONDS)
    for _ in range(rounds):
        before = colour()
        test.XTestFakeButtonEvent(display, 1, 1, 0)
        x.XFlush(display)
        start = time.monotonic()
        test.XTestFakeButtonEvent(display, 1, 0, 0)
        x.XFlush(display)
        while abs(colour() - before) < CHANGE:
            if time.monotonic() - start > GIVE_UP_SECONDS:
                sys.exit("the pixel did not change")
        print(f"{(time.monotonic() - start) * 1000:.2f}", flush=True)
        time.sleep(SETTLE_SECONDS)


if __name__ == "__main__":
    main(*map(int, sys.argv[1:6]))

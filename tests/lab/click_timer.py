"""Clicks at one point of an X screen and times how long until a pixel at another point changes its colour.

Runs on a node, as `python3 click_timer.py CLICK_X CLICK_Y WATCH_X WATCH_Y ROUNDS PEER`, and prints one line a round:
the milliseconds until the pixel changed, the `time.monotonic()` of the click, and then in milliseconds from the click
when the node's TCP traffic with the address PEER showed the click leaving, the picture arriving (its first and its
last packet) and the acknowledgement of the picture leaving, or "-" for what was not seen. The click and the look both
go through one X connection, so no other program's start-up counts, and the pixel is read on its own, which takes well
under a millisecond. The packets are stamped by the kernel as they pass, so however late this program reads them, their
times hold. The clicks come at random moments, as a person's do.
"""

import ctypes
import random
import socket
import struct
import sys
import threading
import time

CHANGE = 60  # in the sum of the three channels
SETTLE_SECONDS = 0.4
# Two of the host's capture rounds. Clicks a fixed time apart would fall at the same moment of its rounds each time, and
# the figure would depend on which moment that happens to be.
SPREAD_SECONDS = 0.1
GIVE_UP_SECONDS = 5
Z_PIXMAP, ALL_PLANES = 2, 0xFFFFFFFF
# Only a socket for every protocol sees the packets that leave, too.
ETH_P_ALL, ETH_P_IP, SO_TIMESTAMPNS, PACKET_OUTGOING = 0x0003, 0x0800, 35, 4
# More than any message but a picture: input, acknowledgements and announcements are a few dozen bytes.
PICTURE_BYTES = 300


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


class Wire:
    """The TCP segments with data between this node and the peer: (time, outgoing, bytes), times as `time.time()`."""

    def __init__(self, peer):
        self.peer = socket.inet_aton(peer)
        self.segments = []
        self.lock = threading.Lock()
        self.watcher = socket.socket(socket.AF_PACKET, socket.SOCK_DGRAM, socket.htons(ETH_P_ALL))
        self.watcher.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMPNS, 1)
        threading.Thread(target=self.watch, daemon=True).start()

    def watch(self):
        while True:
            packet, ancillary, _, address = self.watcher.recvmsg(256, socket.CMSG_SPACE(16))
            stamp = next((struct.unpack("qq", data[:16]) for level, kind, data in ancillary
                          if level == socket.SOL_SOCKET and kind == SO_TIMESTAMPNS), None)
            if stamp is None or address[1] != ETH_P_IP or len(packet) < 40 or packet[9] != socket.IPPROTO_TCP:
                continue
            header, total = (packet[0] & 0x0F) * 4, struct.unpack("!H", packet[2:4])[0]
            outgoing = address[2] == PACKET_OUTGOING
            if (packet[16:20] if outgoing else packet[12:16]) != self.peer:
                continue
            data = total - header - (packet[header + 12] >> 4) * 4
            if data > 0:
                with self.lock:
                    self.segments.append((stamp[0] + stamp[1] / 1e9, outgoing, data))

    def times_since(self, clicked):
        """Milliseconds from the click: the click sent, the picture's first and last packet, its answer sent."""
        with self.lock:
            later = [(moment - clicked, outgoing, size) for moment, outgoing, size in self.segments
                     if moment >= clicked]
        sent = next((moment for moment, outgoing, _ in later if outgoing), None)
        if sent is None:
            return [None] * 4
        picture = next((i for i, (moment, outgoing, size) in enumerate(later)
                        if moment >= sent and not outgoing and size >= PICTURE_BYTES), None)
        if picture is None:
            return [sent, None, None, None]
        answer = next((i for i in range(picture, len(later)) if later[i][1]), None)
        last = answer - 1 if answer is not None else len(later) - 1
        while later[last][1]:
            last -= 1
        return [sent, later[picture][0], later[last][0], later[answer][0] if answer is not None else None]


def main(click_x, click_y, watch_x, watch_y, rounds, peer):
    x, test, display, root = open_x()
    wire = Wire(peer)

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
        start, clicked = time.monotonic(), time.time()
        test.XTestFakeButtonEvent(display, 1, 0, 0)
        x.XFlush(display)
        while abs(colour() - before) < CHANGE:
            if time.monotonic() - start > GIVE_UP_SECONDS:
                sys.exit("the pixel did not change")
        total = (time.monotonic() - start) * 1000
        time.sleep(SETTLE_SECONDS + random.uniform(0, SPREAD_SECONDS))
        on_wire = ["-" if moment is None else f"{moment * 1000:.2f}" for moment in wire.times_since(clicked)]
        print(f"{total:.2f} {start:.6f}", *on_wire, flush=True)


if __name__ == "__main__":
    main(*map(int, sys.argv[1:6]), sys.argv[6])

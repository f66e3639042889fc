"""A PC's screen, mouse, keyboard and clipboard, reached as a person would reach them."""

import os
import re
import struct
import time
from pathlib import Path

from PIL import Image

from .waiting import PATIENCE, wait_until

# The display listens only on an abstract socket, which belongs to the PC's network, so all PCs can use one number.
VIRTUAL_DISPLAY = ":977"
BUTTONS = {"left": 1, "middle": 2, "right": 3}
WHEEL_UP, WHEEL_DOWN = 4, 5
DRAG_STEPS = 8
STILL_SECONDS = 0.2


class Surface:
    """What takes the mouse and can be photographed: the whole screen, or the inside of a window."""

    def move(self, x, y):
        self._xdotool(*self._move_to(x, y))

    def click(self, x, y, button="left", times=1):
        self._xdotool(*self._move_to(x, y), "click", "--repeat", times, "--delay", 40, BUTTONS[button])

    def press(self, button="left"):
        self._xdotool("mousedown", BUTTONS[button])

    def release(self, button="left"):
        self._xdotool("mouseup", BUTTONS[button])

    def drag(self, start, end, button="left"):
        self.move(*start)
        self.press(button)
        for step in range(1, DRAG_STEPS + 1):
            self.move(*(a + (b - a) * step // DRAG_STEPS for a, b in zip(start, end)))
        self.release(button)

    def wheel(self, x, y, steps):
        """Positive steps turn the wheel away from the user."""
        self._xdotool(*self._move_to(x, y), "click", "--repeat", abs(steps), WHEEL_UP if steps > 0 else WHEEL_DOWN)

    def pixel(self, x, y):
        return self.screenshot().getpixel((x, y))

    def look(self, find, what):
        """Waits until `find(screenshot)` gives something, and the same again a moment later, and returns that."""
        def found():
            first = find(self.screenshot())
            time.sleep(STILL_SECONDS if first else 0)
            return first and find(self.screenshot()) == first and first

        return wait_until(found, what)

    def _move_to(self, x, y):
        left, top, _, _ = self.area
        return "mousemove", left + int(x), top + int(y)

    def _xdotool(self, *words):
        return self._node.run("xdotool", *words)


class Screen(Surface):
    def __init__(self, node, size, display=None):
        """Starts a virtual screen of that size, unless `display` names one that is already there."""
        self._node = node
        self.size = size
        self.area = (0, 0, *size)
        self.is_virtual = display is None
        node.environment["DISPLAY"] = display or VIRTUAL_DISPLAY
        if self.is_virtual:
            self._start()
        else:
            node.environment["XAUTHORITY"] = os.environ.get("XAUTHORITY", str(Path.home() / ".Xauthority"))

    def _start(self):
        self._node.start("Xvfb", VIRTUAL_DISPLAY, "-screen", 0, "{}x{}x24".format(*self.size),
                         "-fbdir", self._node.folder, "-nolisten", "unix", "-nolock", "-noreset", "-nocursor", "-r",
                         "-displayfd", 1).wait_for_line(r"^\d+$")
        self._node.start("openbox", "--sm-disable", "--config-file", Path(__file__).with_name("openbox.xml"),
                         "--startup", "echo ready").wait_for_line("^ready$")

    def screenshot(self):
        """An RGB image, read straight from the display's memory: quick enough to time things with."""
        dump = (self._node.folder / "Xvfb_screen0").read_bytes()
        header = struct.unpack_from(">25I", dump)  # of the XWD format
        header_size, stride, colours = header[0], header[12], header[19]
        return Image.frombytes("RGB", self.size, dump[header_size + 12 * colours:], "raw", "BGRX", stride)

    def type(self, text):
        self._xdotool("type", "--delay", 30, "--", text)

    def key(self, *keys):
        """Presses and releases keys by their X names: `key("ctrl+a", "Return")`."""
        self._xdotool("key", "--delay", 30, *keys)

    def key_down(self, key):
        self._xdotool("keydown", key)

    @property
    def pointer(self):
        return tuple(map(int, re.match(r"x:(\d+) y:(\d+)", self._xdotool("getmouselocation")).groups()))

    @property
    def clipboard(self):
        return self._node.start("xclip", "-selection", "clipboard", "-out").finish().stdout.decode()

    @clipboard.setter
    def clipboard(self, text):
        self._node.run("xclip", "-selection", "clipboard", "-in", input=text)

    def windows(self, pattern=""):
        """The windows whose title holds the regular expression."""
        # wmctrl fails while there is no window, and when one closes under its hands.
        rows = [line.split(None, 3) for line in self._node.start("wmctrl", "-l").finish().stdout.decode().splitlines()]
        windows = [Window(self, self._node, row[0], "".join(row[3:])) for row in rows]
        return [window for window in windows if re.search(pattern, window.title)]

    def choose_file(self, open_dialog, path):
        """Calls `open_dialog`, types the Windows path into the file dialog that it opens and waits for that to close."""
        before = len(self.windows())
        open_dialog()
        chooser = wait_until(lambda: self.windows()[before:], "the file dialog")[0]
        chooser.activate()
        self.type(path)
        self.key("Return")
        wait_until(lambda: len(self.windows()) == before, "the file dialog to close")

    def window(self, pattern, timeout=PATIENCE):
        """Waits for a window, and gives the newest if there are several."""
        return wait_until(lambda: self.windows(pattern), f"a window {pattern!r} on {self._node.name}", timeout)[-1]


class Window(Surface):
    """Its coordinates are those of the inside, without the frame."""

    def __init__(self, screen, node, x_id, title):
        self._screen = screen
        self._node = node
        self._id = x_id
        self.title = title

    @property
    def area(self):
        """Left, top, width and height on the screen."""
        facts = self._node.run("xwininfo", "-id", self._id)
        names = ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")
        return tuple(int(re.search(rf"{name}: +(-?\d+)", facts)[1]) for name in names)

    @property
    def size(self):
        return self.area[2:]

    def screenshot(self):
        left, top, width, height = self.area
        return self._screen.screenshot().crop((left, top, left + width, top + height))

    def activate(self):
        self._xdotool("windowactivate", "--sync", self._id)

    def place(self, x, y):
        self._xdotool("windowmove", self._id, x, y)

    def resize(self, width, height):
        """Asks for a size; the window may insist on its minimum."""
        self._xdotool("windowsize", self._id, width, height)

    def close(self):
        """As a click on the frame's close button."""
        self._node.run("wmctrl", "-i", "-c", self._id)

"""Something to look at and act on: the window of programs/sample_window.cpp."""

TITLE = "Sample window"

# The upper half shows four blocks of these colours, from left to right.
BLOCKS = ((200, 40, 40), (40, 160, 70), (40, 80, 200), (230, 190, 40))
# The square in the middle starts in the first colour and changes with each press of the left button.
MARKER = ((0, 0, 0), (255, 0, 255))


class SampleWindow:
    """`events` are lines such as "down left 10 20", "move 10 20", "wheel -120", "key down 65" and "char 97"."""

    def __init__(self, pc, moving, area):
        self.process = pc.start(*area, *["moving"] * moving, exe=r"C:\lab\sample_window.exe")
        self.process.wait_for_line("^ready$")
        self.window = pc.screen.window(TITLE)
        self.window.activate()

    @property
    def events(self):
        return [line for line in self.process.lines if line != "ready"]

    @property
    def typed(self):
        units = [int(event.split()[1]) for event in self.events if event.startswith("char ")]
        return b"".join(unit.to_bytes(2, "little") for unit in units).decode("utf-16-le", errors="replace")

    def wait_for_event(self, pattern, count=1):
        return self.process.wait_for_line(f"^{pattern}", count)

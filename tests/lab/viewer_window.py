"""The viewer's window, used as a person would use it: by looking for a button and clicking it."""

from .shapes import WHITE, Box, bounds, has_colour, panel, rows_of_items
from .waiting import wait_until

BAR, DRAWING_BAR, BACKDROP = (16, 32, 74), (28, 40, 70), (12, 16, 26)
CHAT_WIDTH, CHAT_BUTTON_WIDTH = 300, 30
REMOTE_SIZE = (1280, 720)

# With a host that allows everything and has one screen.
TOOLBAR = ("send file", "chat", "view only", "quality", "actions", "record", "voice call", "draw", "full screen",
           "hide bar", "disconnect")
DRAWING_TOOLS = ("pen", "highlight", "arrow", "line", "box", "circle", "text", "step number", "laser", "zoom", "select",
                 "red", "yellow", "green", "blue", "black", "white", "thin", "medium", "thick", "fade")
ACTIONS = ("task manager", "windows key", "lock", "hide screen", "block input", "run a command", "restart")


class ViewerWindow:
    def __init__(self, pc, target, password, language="en", scale=1, env=None):
        """Starts `connect` on the PC. `scale` is the PC's DPI divided by 96."""
        pc.data_folder.mkdir(parents=True, exist_ok=True)
        (pc.data_folder / "lang.txt").write_text(language)
        self.pc = pc
        self.scale = scale
        self.right_to_left = language == "ar"
        self.process = pc.start("connect", target, env={"OSKATULM_PASSWORD": password, **(env or {})})
        self.window = pc.screen.window("OSKA TULM - ")
        self.window.activate()

    @classmethod
    def opened(cls, pc, language="en", scale=1):
        """The window of a viewer that another program started on the PC."""
        viewer = cls.__new__(cls)
        viewer.pc, viewer.scale, viewer.right_to_left, viewer.process = pc, scale, language == "ar", None
        viewer.window = pc.screen.window("OSKA TULM - ")
        viewer.window.activate()
        return viewer

    def look(self, find, what):
        return self.window.look(find, f"{what} in the viewer")

    def click(self, box):
        """Leaves the pointer in a corner, where it brings up no tooltip."""
        self.window.click(*box.centre)
        self.window.move(1, 1)

    def resize(self, width, height):
        """In points."""
        size = round(width * self.scale), round(height * self.scale)
        self.window.resize(*size)
        self.window.place(0, 0)
        wait_until(lambda: self.window.size == size, f"a window of {size}")

    def close(self):
        self.window.close()
        if self.process:
            self.process.finish().check()

    def toolbar(self, view_only=False):
        """The buttons by name."""
        names = [name for name in TOOLBAR if not (view_only and name == "draw")]

        def buttons(image):
            found = self._bar_items(image, BAR, min_height=28)
            return len(found) == len(names) and dict(zip(names, found))

        return self.look(buttons, "the toolbar's buttons")

    def press(self, name, view_only=False):
        self.click(self.toolbar(view_only)[name])

    def choose_tool(self, name):
        def buttons(image):
            found = self._bar_items(image, DRAWING_BAR, min_height=18)
            return len(found) >= len(DRAWING_TOOLS) and dict(zip(DRAWING_TOOLS, found))

        self.click(self.look(buttons, "the drawing bar")[name])

    def picture(self):
        """Where the remote screen is shown, while nothing lies over its edges and the chat is closed."""
        def shown(image):
            bars = panel(image, DRAWING_BAR) or panel(image, BAR)
            top = bars.bottom if bars else 0
            ink = ~has_colour(image, BACKDROP) & ~has_colour(image, BAR, tolerance=3)
            ink[:top] = False
            ink[:, ink.sum(axis=0) < (image.height - top) / 2.5] = False
            ink[ink.sum(axis=1) < image.width / 4] = False
            return bounds(ink)

        return self.look(shown, "the remote picture")

    def remote_points(self, remote_size=REMOTE_SIZE):
        """A function from a pixel of the remote screen to where the window shows it, as the picture lies now."""
        picture = self.picture()
        return lambda x, y: (picture.left + (x + 0.5) * picture.width / remote_size[0],
                             picture.top + (y + 0.5) * picture.height / remote_size[1])

    def popup(self):
        """The rows of the open menu or dialog, without its separators."""
        return self.look(self._popup_rows, "a menu or a dialog")

    def wait_for_no_popup(self):
        wait_until(lambda: not panel(self.window.screenshot(), WHITE), "the menu or dialog to close")

    def actions_menu(self):
        """Opens the menu and gives its entries by name."""
        self.press("actions")
        return {name: row[0] for name, row in zip(ACTIONS, self.popup(), strict=True)}

    def choose_action(self, name):
        self.click(self.actions_menu()[name])

    def dialog(self):
        """The rows of the dialog, once it has dimmed the toolbar."""
        wait_until(lambda: self.window.pixel(2, 2) != BAR, "a dialog in the viewer")
        return self.popup()

    def answer_dialog(self, button):
        """Clicks a button of the last row, counted in reading order, and waits for the dialog to go."""
        self.click(self.dialog()[-1][button])
        self.wait_for_no_popup()

    def run_command(self, text):
        """Opens the dialog and runs `text` with CMD. The dialog stays open."""
        self.choose_action("run a command")
        rows = self.dialog()
        width = max(row[0].width for row in rows)
        box = next(index for index, row in enumerate(rows) if row[0].width == width)
        self.click(rows[box - 1][-1])
        self.click(rows[box][0])
        self.pc.screen.type(text)
        self.click(self.dialog()[-1][0])

    def pick_file(self, path):
        """Leaves the question about the destination open."""
        self.pc.screen.choose_file(lambda: self.press("send file"), self.pc.windows_path(path))

    def chat(self):
        """The rows of the open chat panel."""
        def rows(image):
            width = round(CHAT_WIDTH * self.scale)
            left = 0 if self.right_to_left else image.width - width
            side = panel(image.crop((left, 0, left + width, image.height)), WHITE, width - 8)
            area = side and Box(left + 2, side.top, left + width - 2, side.bottom)
            return area and rows_of_items(image, area, WHITE, self.right_to_left)

        return self.look(rows, "the chat")

    def say(self, text):
        self.click(self.chat()[-2][0])
        self.pc.screen.type(text)
        self.pc.screen.key("Return")

    def _bar_items(self, image, colour, min_height):
        area = panel(image, colour)
        rows = rows_of_items(image, area, colour, self.right_to_left) if area else []
        return [box for row in rows for box in row if box.height >= min_height * self.scale]

    def _popup_rows(self, image):
        area = panel(image, WHITE)
        margin = round(5 * self.scale)
        rows = rows_of_items(image, area.shrunk(margin, margin), WHITE, self.right_to_left) if area else []
        return [row for row in rows if max(box.height for box in row) > margin]

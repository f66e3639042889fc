"""The home window, used as a person would use it: its cards and their buttons are found by their shapes and colours,
so that nothing here depends on a font or a language."""

from .shapes import WHITE, Box, filled_boxes, has_colour, rows_of_items, runs
from .waiting import wait_until

TITLE = "^OSKA TULM$"
HEADER = (0x16, 0x2E, 0x68)
CARD_BORDER = (0xE1, 0xE6, 0xEE)
APPROVAL = (0xFF, 0xF6, 0xE5)
CORNER_RADIUS = 14
FOOTER_HEIGHT = 30
BODY_MARGIN = 8
# Buttons, fields and bubbles are at least this high; text and check boxes are lower.
CONTROL_HEIGHT = 24
MIN_CARD_WIDTH = 200


def approval_boxes(image, scale):
    """The approval prompts, each a card wide, filled with their colour around their text and buttons."""
    return filled_boxes(image, APPROVAL, MIN_CARD_WIDTH * scale, share=0.25)


def framed_boxes(image, colour, scale):
    """The boxes drawn with a one-pixel border of `colour`, found by their top and bottom edges, outermost only."""
    border = has_colour(image, colour, tolerance=1)
    edges = {}
    for y in range(image.height):
        for left, right in runs(border[y]):
            if right - left >= MIN_CARD_WIDTH * scale and left > 0:
                edges.setdefault((left, right), []).append(y)
    boxes = []
    for (left, right), rows in edges.items():
        if len(rows) % 2:
            rows.append(image.height - round(FOOTER_HEIGHT * scale))  # a card that runs on under the footer
        # Rounded corners keep the edge away from the box's own corners.
        inset = round(CORNER_RADIUS * scale)
        boxes += [Box(left - inset, top, right + inset, bottom + 1) for top, bottom in zip(rows[::2], rows[1::2])
                  if bottom - top > CONTROL_HEIGHT * scale]
    return [box for box in boxes if not any(box != other and box.is_inside(other) for other in boxes)]


class HomeWindow:
    def __init__(self, pc, language="en", env=None, arguments=(), scale=1):
        """Starts the program without a command on the PC. `scale` is the PC's DPI divided by 96."""
        pc.data_folder.mkdir(parents=True, exist_ok=True)
        (pc.data_folder / "lang.txt").write_text(language)
        self.pc = pc
        self.scale = scale
        self.right_to_left = language == "ar"
        self.process = pc.start(*arguments, env=env)
        self.window = pc.screen.window(TITLE)
        self.window.place(0, 0)
        self.window.activate()

    def look(self, find, what):
        return self.window.look(find, f"{what} in the home window")

    def click(self, box):
        """Leaves the pointer in a corner of the header, where it brings up no tooltip."""
        self.window.click(*box.centre)
        self.window.move(1, 1)

    def cards(self, image=None):
        """The white cards from the top, those of a row in reading order."""
        image = image or self.window.screenshot()
        cards = framed_boxes(image, CARD_BORDER, self.scale)
        return sorted(cards, key=lambda box: (box.top, -box.left if self.right_to_left else box.left))

    def controls(self, card, image=None):
        """The rows of buttons, fields and bubbles in a card, each in reading order."""
        image = image or self.window.screenshot()
        rows = rows_of_items(image, card.shrunk(4, 4), WHITE, self.right_to_left)
        rows = [[box for box in row if box.height >= CONTROL_HEIGHT * self.scale] for row in rows]
        return [row for row in rows if row]

    def this_pc(self):
        """The rows of controls in the This PC card: the ID's Copy, the password's Copy and New, maybe Disconnect."""
        self.scroll_to_end(steps=20)
        return self.look(lambda image: self._card_controls(image, 0, 2), "the This PC card")

    def connect_card(self):
        """The ID field, the password field and the Connect button, each a row."""
        self.scroll_to_end(steps=20)
        return self.look(lambda image: self._card_controls(image, 1, 3), "the connect card")

    def session_card(self):
        """The chat bubbles and received files, and last the row of the input field, Send and Send file."""
        def card(image):
            rows = len(self.cards(image)) > 2 and self.controls(self.cards(image)[2], image)
            return rows and len(rows[-1]) == 3 and rows
        self.scroll_to_end()
        return self.look(card, "the current session card")

    def scroll_to_end(self, steps=-20):
        """Brings the lowest card into view, as far as it goes; positive steps the highest."""
        _, _, _, height = self.window.area
        # Beside the cards, so that no scrolling chat inside a card takes the wheel.
        self.window.wheel(round(BODY_MARGIN * self.scale), height // 2, steps)
        self.window.move(1, 1)

    def approvals(self):
        """One row of buttons per waiting viewer: Accept and Decline."""
        def prompts(image):
            found = approval_boxes(image, self.scale)
            rows = [self._buttons_in(image, box, APPROVAL) for box in found]
            return bool(found) and all(len(row) == 2 for row in rows) and rows
        return self.look(prompts, "an approval prompt")

    def no_approvals(self):
        wait_until(lambda: not approval_boxes(self.window.screenshot(), self.scale), "no approval prompt")

    def copy_id_and_password(self):
        """What the Copy buttons put on the clipboard."""
        id_row, password_row = self.this_pc()[:2]
        copied = []
        for button in (id_row[-1], password_row[-2]):
            self.pc.screen.clipboard = ""
            self.click(button)
            copied.append(wait_until(lambda: self.pc.screen.clipboard, "the copied text"))
        return copied

    def shown_id_and_password(self):
        """The ID and the temporary password as the Copy buttons give them, once the PC knows its ID."""
        pc_id, password = wait_until(lambda: (copied := self.copy_id_and_password())[0] != "0" and copied, "an ID")
        assert len(pc_id) == 9 and pc_id.isdigit() and len(password) == 6
        return pc_id, password

    def connect(self, target, password):
        id_field, password_field, connect = (row[0] for row in self.connect_card()[:3])
        self.click(id_field)
        self.pc.screen.key("ctrl+a", "BackSpace")
        self.pc.screen.type(target)
        self.click(password_field)
        self.pc.screen.type(password)
        self.click(connect)

    def say(self, text):
        field = self.session_card()[-1][0]
        self.click(field)
        self.pc.screen.type(text)
        self.pc.screen.key("Return")

    def send_file(self, path):
        self.pc.screen.choose_file(lambda: self.click(self.session_card()[-1][2]), self.pc.windows_path(path))

    def close(self):
        self.window.close()
        self.process.finish().check()

    def _card_controls(self, image, index, min_rows):
        cards = self.cards(image)
        if len(cards) <= index:
            return None
        rows = self.controls(cards[index], image)
        return len(rows) >= min_rows and rows

    def _buttons_in(self, image, box, background):
        rows = rows_of_items(image, box.shrunk(3, 3), background, self.right_to_left)
        return [item for row in rows for item in row if item.height >= CONTROL_HEIGHT * self.scale]

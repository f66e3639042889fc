"""The address book of the home window, used as a person would: a PC that was controlled once is kept with its
wallpaper and whether it is online, is reached again with one click, and can be woken up."""

from PIL import Image

from lab import is_near, wait_until
from lab.home_window import HomeWindow
from lab.scripted_viewer import ConsoleHost
from lab.shapes import WHITE, Box, bounds, has_colour, runs

CARD_ONLINE, CARD_OFFLINE = (0x34, 0xC7, 0x6E), (0xA0, 0xA6, 0xB2)
AMBER = (0xC8, 0x8C, 0x14)
WALLPAPER = (230, 120, 20)
CARD_SIZE = (184, 112)
# From the card's leading top corner, and from its trailing bottom corner.
DOT_CENTRE, MENU_CENTRE = (15.5, 15), (22, 16)
TICK_BOX = 18
DOT_TOLERANCE, NOTICE_TOLERANCE = 12, 40


def wide_boxes(image, colour, min_width, tolerance=0):
    """The boxes around stretches of one colour that are at least `min_width` wide, from top to bottom."""
    counts = has_colour(image, colour, tolerance).cumsum(axis=1)
    wide = counts[:, min_width:] - counts[:, :-min_width] == min_width
    boxes = []
    for top, bottom in runs(wide.any(axis=1)):
        found = bounds(wide[top:bottom])
        boxes.append(Box(found.left + 1, top, found.right + min_width, bottom))
    return boxes


class BookWindow(HomeWindow):
    """The home window in English, with what its address book card needs."""

    def connect_and_remember(self, target, password):
        id_field, password_field, connect = (row[0] for row in self.connect_card()[:3])
        self.click(id_field)
        self.pc.screen.type(target)
        self.click(password_field)
        self.pc.screen.type(password)
        # The check box lies between the password field and the button, too low to count as a control.
        middle = (password_field.bottom + connect.top) // 2
        self.click(Box(password_field.left, middle - TICK_BOX // 2, password_field.left + TICK_BOX, middle + TICK_BOX // 2))
        self.click(connect)

    def book_card(self):
        """The card whose picture is the remote PC's wallpaper: it reaches up from its bright middle to the white."""
        shot = self.window.screenshot()
        pictures = wide_boxes(shot, WALLPAPER, 100, 20)
        if not pictures:
            return None
        x, top = pictures[0].left + CARD_SIZE[0] // 2, pictures[0].top
        while top > 0 and shot.getpixel((x, top - 1))[:3] != WHITE:
            top -= 1
        return Box(pictures[0].left, top, pictures[0].left + CARD_SIZE[0], top + CARD_SIZE[1])

    def dot(self, card):
        return self.window.pixel(round(card.left + DOT_CENTRE[0]), round(card.top + DOT_CENTRE[1]))[:3]

    def wake_up(self, card):
        """The first item of the card's menu."""
        self.window.click(card.right - MENU_CENTRE[0], card.bottom - MENU_CENTRE[1])
        self.pc.screen.key("Down", "Return")

    def notice_colours(self):
        """The colours of the connect card under its button, where the notice stands."""
        connect_card = self.cards()[1]
        button = self.connect_card()[2][0]
        below = self.window.screenshot().crop((button.left, button.bottom, button.right, connect_card.bottom))
        return [colour for _, colour in below.convert("RGB").getcolors(maxcolors=1 << 16)]

    def shows_notice_in(self, colour):
        return any(is_near(found, colour, NOTICE_TOLERANCE) for found in self.notice_colours())


def set_wallpaper(pc, colour):
    transcoded = pc.home / "AppData/Roaming/Microsoft/Windows/Themes/TranscodedWallpaper"
    transcoded.parent.mkdir(parents=True, exist_ok=True)
    Image.new("RGB", (1920, 1080), colour).save(transcoded, "PNG")


def test_a_pc_once_controlled_is_kept_with_its_wallpaper_and_presence(lab):
    lab.server()
    office, helper = lab.pcs("office", "helper")
    set_wallpaper(office, WALLPAPER)
    host = ConsoleHost(office).wait_until_online()
    home = BookWindow(helper)

    home.connect_and_remember(host.id, host.password)
    host.process.wait_for_line("^viewer connected$")
    wait_until(lambda: (helper.data_folder / f"wallpapers/{host.id}.jpg").exists(), "the wallpaper of the office")
    helper.screen.window("OSKA TULM - ").close()
    host.process.wait_for_line(r"\] disconnected$")

    card = home.look(lambda _: home.book_card(), "the office in the address book, with its wallpaper")
    wait_until(lambda: is_near(home.dot(card), CARD_ONLINE, DOT_TOLERANCE), "a green dot on the office's card")
    assert (helper.data_folder / "book.txt").read_text().startswith(f"{host.id}\t\t")

    home.click(card)
    host.process.wait_for_line("^viewer connected$", count=2)
    helper.screen.window("OSKA TULM - ").close()
    host.process.wait_for_line(r"\] disconnected$", count=2)

    home.wake_up(home.look(lambda _: home.book_card(), "the office's card again"))
    wait_until(lambda: home.shows_notice_in(AMBER), "the answer that the office is on")

    host.process.kill()
    wait_until(lambda: is_near(home.dot(card), CARD_OFFLINE, DOT_TOLERANCE), "a grey dot once the office is off")
    home.wake_up(card)
    # The server asks the one PC that is on in the office's network: the helper itself.
    home.process.wait_for_line("^sending a wake-up packet for ")
    wait_until(lambda: not home.shows_notice_in(AMBER), "the answer that the wake-up was sent")
    home.close()

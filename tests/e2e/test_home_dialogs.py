"""The home window's dialogs and its update banner, used as a person would: Settings, Request help, Run on several PCs.
Their fields and buttons are found by their colours, so that nothing here depends on a font or a language."""

import sqlite3
import time

import numpy
import pytest
from lab import ConsoleHost, ScriptedViewer, wait_until, wire
from lab.home_window import TITLE, HomeWindow
from lab import shapes
from lab.shapes import WHITE, Box, bounds, has_colour, panel, runs
from lab.update_site import UpdateSite

LAN_PORT = 47800
FIELD = (0xF8, 0xFA, 0xFD)
DARK_BLUE = (0x16, 0x2E, 0x68)
GREEN = (0x16, 0x96, 0x50)
FINISHED_GREEN = (0x1E, 0x8C, 0x46)
FAILED_RED = (0xC8, 0x2D, 0x2D)
UPDATE_AMBER = (0xC8, 0x78, 0x00)
ERROR_RED = (0xFF, 0x00, 0x00)
PLAIN_BUTTON = (0xF0, 0xF3, 0xF8)
MIN_DIALOG_WIDTH = 300


def filled_boxes(image, colour, min_width=40):
    """Buttons, fields and bars: boxes of one colour at least 20 pixels high."""
    return shapes.filled_boxes(image, colour, min_width, min_height=20)


def protected(pc, password):
    """A password as the address book keeps it."""
    return pc.run(password, exe=r"C:\lab\protect_secret.exe").check().stdout.decode().strip()


def write_book(pc, *entries):
    """Saves PCs in the address book of `pc`: each an ID, a name and a password (or None)."""
    now = int(time.time())
    lines = [f"{id}\t{name}\t{protected(pc, password) if password else ''}\t{now - index}\n"
             for index, (id, name, password) in enumerate(entries)]
    pc.data_folder.mkdir(parents=True, exist_ok=True)
    (pc.data_folder / "book.txt").write_text("".join(lines))


class Home(HomeWindow):
    """The home window with its dialogs."""

    def dialog(self, image=None):
        """The white frame of the dialog on top, over the dimmed window."""
        image = image or self.window.screenshot()
        return panel(image, WHITE, MIN_DIALOG_WIDTH)

    def boxes(self, colour, image):
        """The boxes of one colour in the dialog, or None while there is no dialog."""
        dialog = self.dialog(image)
        return dialog and [box for box in filled_boxes(image, colour) if box.is_inside(dialog)]

    def in_dialog(self, colour, count, what):
        """Waits for `count` boxes of one colour in the dialog."""
        return self.look(lambda image: (found := self.boxes(colour, image)) and len(found) == count and found, what)

    def shows(self, colour, image=None):
        image = image or self.window.screenshot()
        dialog = self.dialog(image)
        return bool(dialog) and _has(image.crop(dialog), colour)

    def dialog_shows(self, colour, what):
        return self.look(lambda image: self.shows(colour, image), what)

    def type_into(self, box, text):
        self.click(box)
        self.pc.screen.type(text)

    def copy_text_of(self, box):
        self.pc.screen.clipboard = ""
        self.click(box)
        self.pc.screen.key("ctrl+a", "ctrl+c")
        return wait_until(lambda: self.pc.screen.clipboard, "the copied text")


def _has(image, colour, pixels=12):
    return has_colour(image, colour, tolerance=6).sum() >= pixels


def test_a_permanent_password_set_in_settings_admits_a_viewer_without_asking(lab):
    home_pc, other = lab.pcs("home", "other")
    home = Home(home_pc, env={"OSKATULM_SHOW_SETTINGS": "1"})
    password, confirmation = home.in_dialog(FIELD, 2, "the two password fields")
    home.type_into(password, "  lab-pass-2026 ")
    home.type_into(confirmation, "lab-pass-2026")
    home_pc.screen.key("Return")
    home.dialog_shows(GREEN, "the green status line")
    assert home.in_dialog(FIELD, 2, "the emptied fields")
    assert (home_pc.data_folder / "permanent.bin").exists()

    with ScriptedViewer(other.node.connect(home_pc.address, LAN_PORT), "lab-pass-2026") as viewer:
        assert viewer.wait_for(wire.Monitors)
    with pytest.raises(wire.Refused, match="wrong code"):
        ScriptedViewer(other.node.connect(home_pc.address, LAN_PORT), "  lab-pass-2026 ")
    home.close()


def test_a_command_runs_on_two_saved_pcs_with_each_ones_output_and_code(lab):
    lab.server()
    one, two, home_pc = lab.pcs("one", "two", "home")
    hosts = [ConsoleHost(pc).wait_until_online() for pc in (one, two)]
    write_book(home_pc, (hosts[0].id, "First", hosts[0].password), (hosts[1].id, "", "999999"),
               ("123456789", "Not kept", None))
    home = Home(home_pc, env={"OSKATULM_TEST_MANY": "Write-Output 'from every PC'"})

    command, first, second = home.in_dialog(FIELD, 3, "the command and two results")
    home.dialog_shows(FINISHED_GREEN, "the finished run")
    home.dialog_shows(FAILED_RED, "the failed run")
    output = home.copy_text_of(first).replace("\r\n", "\n")
    assert output.endswith("Write-Output 'from every PC'"), output
    assert "Connect" not in output and "Direct connection" not in output, output
    assert "wrong" in home.copy_text_of(second)
    assert home.copy_text_of(command) == "Write-Output 'from every PC'"
    home.close()


def test_a_saved_pc_whose_identity_changed_runs_no_command(lab):
    lab.server()
    host_pc, home_pc = lab.pcs("host", "home")
    host = ConsoleHost(host_pc).wait_until_online()
    write_book(home_pc, (host.id, "Changed", host.password))
    known_devices = home_pc.data_folder / "known_devices.txt"
    known_devices.write_text(f"{host.id}\tAAAA-BBBB-CCCC-DDDD\n")
    home = Home(home_pc, env={"OSKATULM_TEST_MANY": "Write-Output 'never'"})

    result = home.in_dialog(FIELD, 2, "the command and the result")[1]
    home.dialog_shows(FAILED_RED, "the refused run")
    assert home.copy_text_of(result).startswith("Warning: the device identity changed")
    assert host_pc.tool_calls("powershell") == []
    assert known_devices.read_text() == f"{host.id}\tAAAA-BBBB-CCCC-DDDD\n"
    home.close()


def test_a_help_request_gets_its_number_from_the_server(lab):
    server = lab.server()
    home_pc = lab.pc("home")
    home = Home(home_pc, language="ar")
    pc_id, _ = home.copy_id_and_password()
    header = home.look(lambda image: filled_boxes(image, DARK_BLUE, min_width=400), "the header")[0]
    request_help = _items(home.window.screenshot(), header)[2]  # after the language box and Settings, from the left
    home.click(request_help)
    name, contact, problem = home.in_dialog(FIELD, 3, "the three fields of the form")
    home.type_into(name, "Ann")
    home.type_into(problem, "the printer is gone")

    def sent():
        home.click(home.in_dialog(DARK_BLUE, 1, "the Send button")[0])
        wait_until(lambda: home.shows(GREEN) or home.shows(ERROR_RED), "an answer")
        return home.shows(GREEN)
    wait_until(sent, "a request that the server takes, once this PC is online")
    home.look(lambda image: home.boxes(FIELD, image) == [] and home.shows(GREEN, image),
              "the success view, without the form")

    with sqlite3.connect(server.data_file) as database:
        rows = database.execute("SELECT pc, name, problem FROM help_requests").fetchall()
    assert rows == [(int(pc_id.replace(" ", "")), "Ann", "the printer is gone")]

    home.click(home.in_dialog(PLAIN_BUTTON, 1, "the Close button")[0])
    home.look(lambda image: filled_boxes(image, DARK_BLUE, min_width=400), "the header, no longer dimmed")
    home.click(request_help)
    assert home.in_dialog(FIELD, 3, "an empty form again")
    home.close()


def test_the_update_button_installs_the_newer_version(lab):
    site = UpdateSite(lab)
    older, newer = site.build("1.9"), site.build("1.10")
    site.publish(newer)
    pc = site.pc(exe=older)
    pc.data_folder.mkdir(parents=True, exist_ok=True)
    (pc.data_folder / "autoupdate.txt").write_text("0")
    home = Home(pc)

    button = home.look(lambda image: filled_boxes(image, UPDATE_AMBER, min_width=30), "the update button")[0]
    home.click(button)
    def is_newer():
        try:
            return pc.exe.read_bytes() == newer.read_bytes()
        except FileNotFoundError:  # between moving the running one aside and the newer one into its place
            return False

    wait_until(is_newer, "the newer program file")
    assert pc.run("--version").stdout == b"1.10\n"
    wait_until(lambda: home.process.exit_code is not None, "the old window to make way")
    pc.screen.window(TITLE)
    wait_until(lambda: len(pc.processes("OSKATULM.exe")) == 1, "the new window")


def test_the_language_changes_at_once_and_is_kept(lab):
    pc = lab.pc()
    home = Home(pc)
    header = home.look(lambda image: filled_boxes(image, DARK_BLUE, min_width=400), "the header")[0]
    english = home.window.screenshot()
    home.click(_items(english, header)[-1])  # the language box, at the end of the header

    def menu(image):
        changed = (abs(_array(image) - _array(english)).sum(axis=2) > 30)
        changed[: header.bottom] = False
        return bounds(changed)
    opened = home.look(menu, "the language menu")
    home.click(Box(opened.left, opened.top, opened.right, opened.top + opened.height // 5))  # Arabic comes first

    wait_until(lambda: (pc.data_folder / "lang.txt").read_text().strip() == "ar", "the choice to be kept")
    home.look(lambda image: _mirrors(image, english, header), "the header laid out from the right")
    home.close()

    again = Home(pc, language=(pc.data_folder / "lang.txt").read_text())
    again.look(lambda image: _mirrors(image, english, header), "the window in Arabic again")
    again.close()


def _array(image):
    return numpy.asarray(image, dtype=int)


def _ink_columns(image, header):
    return ~has_colour(image.crop(header), DARK_BLUE, tolerance=2).all(axis=0)


def _items(image, header):
    """What stands on the header, from the left."""
    return [Box(header.left + left, header.top, header.left + right, header.bottom)
            for left, right in runs(_ink_columns(image, header))]


def _mirrors(image, other, header):
    """Whether the header's items stand where the other's would stand in a mirror."""
    columns, others = _ink_columns(image, header), _ink_columns(other, header)
    return (columns == others[::-1]).mean() > (columns == others).mean() + 0.1

"""The window shell on a real screen, through the gallery of widgets."""
from pathlib import Path

from lab import is_near, wait_until

GALLERY = Path(__file__).parents[2] / "build/windows/tests/gallery.exe"
DARK_BLUE = (0x16, 0x2E, 0x68)


def test_the_window_scales_takes_arabic_keys_and_obeys_its_commands(lab):
    pc = lab.pc(exe=GALLERY, dpi=144, size=(1600, 1050))
    pc.node.run("setxkbmap", "ara")
    gallery = pc.start("ar")
    window = pc.screen.window("Gallery")
    wait_until(lambda: window.size == (1500, 960), "1000 x 640 points at 150%")
    wait_until(lambda: is_near(window.pixel(3, 3), DARK_BLUE), "the first frame")
    window.click(300, 908)  # the message field
    pc.screen.key("End")  # Wine can lose the very first key after a change of layout

    pc.screen.type("مرحبا")
    pc.screen.key("Return")
    gallery.wait_for_line("sent: مرحبا$")
    pc.screen.type("سلام")
    pc.screen.key("shift+Home", "shift+Delete")
    wait_until(lambda: pc.screen.clipboard == "سلام", "the cut text")

    pc.screen.key("F11")
    wait_until(lambda: window.size == (1600, 1050), "full screen")
    pc.screen.key("F11")
    wait_until(lambda: window.size == (1500, 960), "the former size")

    pc.screen.key("F4")
    gallery.wait_for_line("window: back")
    wait_until(lambda: is_near(window.pixel(3, 3), DARK_BLUE), "the window back on the screen")
    window.activate()

    chosen = pc.drive_c / "سلام.txt"
    chosen.touch()
    pc.screen.clipboard = pc.windows_path(chosen)
    pc.screen.key("F3")
    pc.screen.window("إرسال ملف").activate()
    pc.screen.key("shift+Insert", "Return")
    gallery.wait_for_line(r"picked: C:\\سلام\.txt")

    window.close()
    assert gallery.wait() == 0
    assert "window: closed" in gallery.output
    assert not list(pc.home.glob("*.ini"))

"""The viewer's window on a real screen, driven with the mouse and the keyboard, against a real host."""

import subprocess
import time

import pytest
from lab import ConsoleHost, is_near, sample_window, wait_until
from lab.agent import Agent
from lab.shapes import has_colour
from lab.viewer_window import ACTIONS, REMOTE_SIZE, ViewerWindow

QUIET_SECONDS = 1.5
PASSWORD = "unattended-7"
# The window manager keeps a window that fills the screen above the host's drawings.
BELOW_DRAWINGS = (0, 0, 1000, 600)
RED, DANGER, COVER_BLUE = (230, 45, 45), (0xC8, 0x2D, 0x2D), (11, 27, 69)


@pytest.fixture
def session(lab):
    host_pc, viewer_pc = lab.pcs("host", "viewer")
    sample = host_pc.sample_window()
    host = ConsoleHost(host_pc)
    window = ViewerWindow(viewer_pc, host_pc.address, host.password)
    return host_pc, sample, host, window


def near_events(sample, kind, x, y):
    """Events such as "down left 10 20" within two pixels of (x, y)."""
    found = []
    for event in sample.events:
        words = event.split()
        if event.startswith(kind) and abs(int(words[-2]) - x) <= 2 and abs(int(words[-1]) - y) <= 2:
            found.append(event)
    return found


def test_the_picture_follows_the_host_and_the_mouse_and_keys_act_on_it(session):
    host_pc, sample, host, window = session
    on_host = window.remote_points()
    for block, colour in enumerate(sample_window.BLOCKS):
        x = round((block + 0.5) * REMOTE_SIZE[0] / 4)
        wait_until(lambda: is_near(window.window.pixel(*on_host(x, 100)), colour), f"block {block} in the viewer")
    marker = on_host(REMOTE_SIZE[0] // 2, REMOTE_SIZE[1] // 2)
    assert is_near(window.window.pixel(*marker), sample_window.MARKER[0])

    window.window.click(*on_host(300, 500))
    wait_until(lambda: near_events(sample, "up left", 300, 500), "the click on the host")
    wait_until(lambda: is_near(window.window.pixel(*marker), sample_window.MARKER[1]), "the changed marker")

    window.window.drag(on_host(100, 450), on_host(400, 600))
    wait_until(lambda: near_events(sample, "up left", 400, 600), "the end of the drag on the host")
    assert near_events(sample, "down left", 100, 450)
    window.window.wheel(*on_host(500, 500), -2)
    wait_until(lambda: [event for event in sample.events if event.startswith("wheel -")], "the wheel on the host")

    window.window.activate()
    window.pc.screen.type("hello 42")
    wait_until(lambda: sample.typed == "hello 42", lambda: f"the keys, not {sample.typed!r}")

    window.press("view only")
    time.sleep(QUIET_SECONDS)
    before = list(sample.events)
    window.window.click(*on_host(700, 500))
    window.window.wheel(*on_host(700, 500), 3)
    window.pc.screen.type("x")
    time.sleep(QUIET_SECONDS)
    assert sample.events == before
    window.press("view only", view_only=True)
    window.window.click(*on_host(710, 510))
    wait_until(lambda: near_events(sample, "up left", 710, 510), "a click after View only")
    window.close()


def test_chat_a_file_an_arrow_a_command_and_a_restart_through_the_window(lab):
    host_pc, viewer_pc = lab.pcs("host", "viewer")
    host_pc.sample_window(area=BELOW_DRAWINGS)
    agent = Agent.install(host_pc, f"PASSWORD={PASSWORD}")
    window = ViewerWindow(viewer_pc, host_pc.address, PASSWORD)
    on_host = window.remote_points()

    window.press("chat")
    window.say("hello there")
    wait_until(lambda: ("0", "hello there") in agent.wait_for_status().chat, "the chat line on the host")
    window.press("chat")

    sent = viewer_pc.drive_c / "report.txt"
    sent.write_bytes(b"from the viewer's window")
    window.pick_file(sent)
    title, name, downloads, *_ = window.dialog()
    window.click(downloads[0])
    window.wait_for_no_popup()
    status = wait_until(lambda: (status := agent.wait_for_status()).files and status, "the file on the host")
    assert host_pc.linux_path(*status.files).read_bytes() == sent.read_bytes()

    window.press("draw")
    window.choose_tool("arrow")
    on_host = window.remote_points()  # below the drawing bar
    window.window.drag(on_host(200, 400), on_host(800, 400))
    wait_until(lambda: is_near(host_pc.screen.pixel(500, 400), RED, 30), "the arrow on the host's screen")
    window.press("draw")

    done = host_pc.drive_c / "ran.txt"
    window.run_command(r"echo ran> C:\ran.txt & exit 7")
    wait_until(done.exists, "the command on the host")
    window.look(lambda image: has_colour(image, DANGER).sum() > 20, "the exit code")
    window.answer_dialog(-1)

    window.choose_action("restart")
    window.answer_dialog(0)
    wait_until(lambda: host_pc.tool_calls("shutdown"), "the restart on the host")
    host_pc.restart()
    agent.wait_for_status(lambda status: status.viewers == "1")
    window.picture()
    window.close()


def test_a_changed_identity_warns_a_recording_plays_and_closing_frees_the_host(lab):
    host_pc, viewer_pc = lab.pcs("host", "viewer")
    sample = host_pc.sample_window(area=BELOW_DRAWINGS)
    host = ConsoleHost(host_pc)
    viewer_pc.data_folder.mkdir(parents=True)
    (viewer_pc.data_folder / "known_devices.txt").write_text(f"{host_pc.address}\t{'AB12-' * 3}AB12\n")
    window = ViewerWindow(viewer_pc, host_pc.address, host.password)
    window.answer_dialog(-1)  # trust and continue
    assert host_pc.address in (viewer_pc.data_folder / "known_devices.txt").read_text()
    assert "AB12-AB12" not in (viewer_pc.data_folder / "known_devices.txt").read_text()

    window.press("record")
    on_host = window.remote_points()
    for _ in range(3):
        window.window.click(*on_host(500, 300))
        time.sleep(0.5)
    window.press("record")
    videos = viewer_pc.home / "Videos/OSKA TULM"
    [recording] = wait_until(lambda: list(videos.glob("*.avi")), "the recording")
    played = subprocess.run(["ffmpeg", "-v", "error", "-i", recording, "-f", "null", "-"], capture_output=True)
    assert (played.returncode, played.stderr) == (0, b"")
    frames = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_entries", "stream=nb_read_frames",
                             "-of", "csv=p=0", recording], capture_output=True, check=True).stdout
    assert int(frames) >= 3, "a picture for each click, since only a changed picture is recorded"

    window.choose_action("hide screen")
    wait_until(lambda: is_near(host_pc.screen.pixel(20, 179), COVER_BLUE, 4), "the cover on the host")
    block_input = dict(zip(ACTIONS, window.popup(), strict=True))["block input"]  # a check box keeps the menu
    window.click(block_input[0])
    window.window.click(5, 70)  # beside the menu, on the toolbar
    window.wait_for_no_popup()
    time.sleep(QUIET_SECONDS)
    host_pc.screen.type("locked")
    time.sleep(QUIET_SECONDS)
    assert "locked" not in sample.typed
    window.close()
    host.process.wait_for_line("disconnected")
    wait_until(lambda: is_near(host_pc.screen.pixel(20, 179), sample_window.BLOCKS[0]), "the cover to go")
    host_pc.screen.type("free")
    wait_until(lambda: sample.typed.endswith("free"), "the host's own keyboard")

"""Sessions that end badly: a side that dies in the middle of everything, and a disk that fills up."""

import contextlib
import struct
import time

import pytest
from lab import ConsoleHost, ScriptedViewer, is_near, sample_window, wait_until, wire
from lab.agent import Agent
from lab.home_window import HomeWindow
from lab.scripted_viewer import DEFAULT_PORT, FILE_CHUNK
from lab.shapes import has_colour
from lab.viewer_window import ViewerWindow
from lab.waiting import PATIENCE

PASSWORD = "كلمة-مرور-دائمة"
SHIFT = 0x10
MODIFIER_KEYS = (0x10, 0x11, 0x12, 0x5B, 0x5C, *range(0xA0, 0xA6))  # each, and each side of it
BUTTONS = (0x01, 0x02, 0x04)  # left, right, middle
PRESSES, PRESS_PATIENCE = 3, 20
COVER_BLUE = (11, 27, 69)
TRANSFER_SIZE = 50_000_000
DRAG_FROM, DRAG_BY = (300, 300), (200, 100)  # pixels of the screen, within the sample window
CHILD_SIDE = "200"
CHILD = rf"C:\lab\sample_window.exe 0 0 {CHILD_SIDE} {CHILD_SIDE}"
DOWNLOADS = "Downloads/OSKA TULM"
PUBLIC_DOWNLOADS = r"C:\users\Public\Downloads\OSKA TULM"  # where the agent saves
VIDEOS = "Videos/OSKA TULM"
FULL_DISK = "1m"
RUN_FAILED = 1000
RECORDING_SECONDS = 2
# The console host's line when a viewer at a LAN address has gone.
VIEWER_GONE = r"^\[[\d.:]+\] (session ended: .+|disconnected)$"
SESSION_ENDED, ENOUGH_TEXT = (255, 160, 160), 50  # the colour of the words "The session ended"
ERROR_RED, SUCCESS_GREEN = (255, 0, 0), (22, 150, 80)  # the viewer's notices
FLOOD_SIZE = 200_000_000  # far more than the buffers of both ends hold
STALLED_VIEWER_LIMIT = 60


def children(pc):
    """Not the PC's own sample window."""
    return pc.processes("sample_window.exe", CHILD_SIDE)


def keys_down(pc):
    """And buttons."""
    held = pc.run(*map(str, MODIFIER_KEYS + BUTTONS), exe=r"C:\lab\key_state.exe").check().stdout.split()
    return [int(key) for key in held]


def shows_the_cover(pc):
    return is_near(pc.screen.pixel(20, 20), COVER_BLUE, 4)


def wait_until_free(pc, sample, shift_seen=True):
    """Until no key is down, the cover is gone and the local keyboard works; what was typed before did not arrive.

    Wine shows no other process the Shift that a host injected, so a host that starts after one that died cannot see
    it to release it (its unit test shows that it would): then the sample window may keep it, and the letters arrive
    in capitals, until Wine takes the keyboard's state from the X server again."""
    wait_until(lambda: not keys_down(pc), "the keys to come up")
    wait_until(lambda: is_near(pc.screen.pixel(20, 20), sample_window.BLOCKS[0], 4), "the cover to go")
    pc.screen.type("free")
    typed = (lambda: sample.typed) if shift_seen else (lambda: sample.typed.lower())
    wait_until(lambda: typed() == "free", lambda: f"the local keys, not {sample.typed!r}")


def answer_the_call(pc, viewer):
    viewer.control(wire.Cmd.CALL_START)
    pc.screen.window("^OSKA TULM$").activate()
    pc.screen.key("alt+y")
    viewer.wait_for(wire.Control, cmd=wire.Cmd.CALL_START)
    viewer.wait_for(wire.Voice)


def press_until_down(pc, viewer):
    """Under load, Wine now and then reports an injected button as up again although no window saw it come up, so the
    press is repeated until the PC reports the button down."""
    for _ in range(PRESSES):
        with contextlib.suppress(TimeoutError):
            return wait_until(lambda: BUTTONS[0] in keys_down(pc), "the viewer's button", timeout=PRESS_PATIENCE)
        viewer.send(wire.MouseButton(wire.LEFT, True))
    raise TimeoutError(f"the viewer's button was not down after {PRESSES} presses")


def take_over(pc, sample, viewer):
    """Holds a key, drags, blanks the screen, locks the input and leaves a call, a command and a transfer halfway."""
    command = viewer.start_command(CHILD)
    wait_until(lambda: "ready" in viewer.output_of(command), "the command's child")
    answer_the_call(pc, viewer)
    sample.window.activate()
    viewer.move(*DRAG_FROM)
    viewer.send(wire.Key(SHIFT, True), wire.MouseButton(wire.LEFT, True), wire.FileStart(1, TRANSFER_SIZE, "half.bin"),
                *[wire.FileData(1, bytes(FILE_CHUNK))] * 8)
    viewer.move(DRAG_FROM[0] + DRAG_BY[0], DRAG_FROM[1] + DRAG_BY[1])
    sample.wait_for_event(f"key down {SHIFT}")
    pressed = sample.wait_for_event(r"down left (\d+) (\d+)")
    sample.wait_for_event(f"move {int(pressed[1]) + DRAG_BY[0]} {int(pressed[2]) + DRAG_BY[1]}")
    press_until_down(pc, viewer)
    viewer.control(wire.Cmd.BLANK_ON, wire.Cmd.INPUT_LOCK_ON)
    viewer.sync()
    wait_until(lambda: shows_the_cover(pc), "the cover")


class ConsoleSharing:
    def __init__(self, pc):
        self.pc = pc
        self.host = ConsoleHost(pc)
        self.inbox = pc.home / DOWNLOADS

    def viewer(self):
        return self.host.viewer()

    def kill(self):
        """And starts it again, as its user would."""
        self.host.process.kill()
        self.host = ConsoleHost(self.pc)

    def wait_for_the_end(self):
        self.host.process.wait_for_line(VIEWER_GONE)

    def saved(self, name):
        return self.inbox / name


class AgentSharing:
    def __init__(self, pc):
        self.pc = pc
        self.agent = Agent.install(pc, f"PASSWORD={PASSWORD}", "ASK=0")
        self.inbox = pc.linux_path(PUBLIC_DOWNLOADS)

    def viewer(self):
        return self.agent.viewer(PASSWORD)

    def kill(self):
        """The service starts another."""
        first = self.pc.processes("OSKATULM.exe", "--agent")
        self.pc.kill("OSKATULM.exe", "--agent")
        wait_until(lambda: self.pc.processes("OSKATULM.exe", "--agent") not in ([], first), "another agent")
        self.agent.wait_for_status()

    def wait_for_the_end(self):
        """Its user sees that the file did not arrive."""
        status = self.agent.wait_for_status(lambda status: status.viewers == "0")
        assert status.chat == [("1", "✗ half.bin: connection closed")]

    def received(self):
        return self.agent.wait_for_status().files

    def saved(self, name):
        [path] = [path for path in self.received() if path.endswith(f"\\{name}")]
        return self.pc.linux_path(path)


# The key and the button that the viewer held down come up: the host releases them, or when the host died with them
# pressed, the next host does.
@pytest.mark.parametrize("killed, sharing", [
    ("viewer", ConsoleSharing),
    ("viewer", AgentSharing),
    ("host", ConsoleSharing),
    ("agent", AgentSharing),
])
def test_a_side_that_dies_midway_leaves_the_pc_as_it_was(lab, killed, sharing):
    pc = lab.pc(sound=True)
    sharing = sharing(pc)  # installing the service restarts the PC, so this comes before the sample window
    sample = pc.sample_window(area=(0, 0, 1000, 600))
    viewer = sharing.viewer()
    take_over(pc, sample, viewer)
    half = sharing.inbox / "half.bin"
    wait_until(half.exists, "the first part of the file")

    if killed == "viewer":
        viewer.abort()
        sharing.wait_for_the_end()
        wait_until(lambda: not half.exists(), "the part of the file to go")
    else:
        sharing.kill()
        wait_until(lambda: not viewer.connected, "the viewer to notice")
        viewer.close()

    wait_until(lambda: not children(pc), "the end of the command's child")
    wait_until_free(pc, sample, shift_seen=killed == "viewer")
    if isinstance(sharing, AgentSharing):  # a console host shows no files; the agent shows them to the home window
        assert sharing.received() == []

    with sharing.viewer() as next_viewer:
        next_viewer.wait_for(wire.Tiles)
        next_viewer.send_file("whole.txt", b"complete")
        next_viewer.sync()
    assert sharing.saved("whole.txt").read_bytes() == b"complete"


def fill_up(pc, folder):
    """Puts a small disk of its own under the folder, seen only by the PC's programs."""
    folder.mkdir(parents=True, exist_ok=True)
    pc.node.run("mount", "-t", "tmpfs", "-o", f"size={FULL_DISK}", "small", folder)


def test_a_file_that_does_not_fit_is_not_shown_as_received(pc):
    fill_up(pc, pc.home / "Documents")
    sharing = AgentSharing(pc)
    with sharing.viewer() as viewer:
        viewer.send_file("documents/big.bin", bytes(16 * FILE_CHUNK))
        viewer.send(wire.Chat("still here"))
        status = sharing.agent.wait_for_status(lambda status: len(status.chat) == 2)
    assert status.chat == [("1", "✗ big.bin: could not save the file: Disk full. (os error 112)"), ("0", "still here")]
    assert status.files == []
    assert pc.node.run("ls", "-A", pc.home / "Documents") == ""
    with sharing.viewer() as viewer:
        viewer.wait_for(wire.Tiles)


def test_a_file_that_does_not_fit_on_the_viewers_disk_is_shown_as_lost_and_leaves_nothing(lab):
    host_pc, viewer_pc = lab.pcs("host", "viewer")
    agent = Agent.install(host_pc, f"PASSWORD={PASSWORD}", "ASK=0")
    downloads = viewer_pc.home / DOWNLOADS
    fill_up(viewer_pc, downloads)
    window = ViewerWindow(viewer_pc, host_pc.address, PASSWORD)
    window.picture()

    def shows(colour):
        return has_colour(window.window.screenshot(), colour, 20).sum() > ENOUGH_TEXT

    def saved():
        """As the PC's programs see the folder, which the test does not."""
        return viewer_pc.node.run("grep", "-r", "", ".", cwd=downloads).splitlines()

    agent.send_file("big.bin", bytes(8 * FILE_CHUNK))
    wait_until(lambda: shows(ERROR_RED), "the notice of the lost file")
    agent.send_file("after.txt", b"whole")
    wait_until(lambda: shows(SUCCESS_GREEN), "the notice of the file that fitted")
    assert saved() == ["./after.txt:whole"]
    window.close()


def frames_in(avi):
    """How many frames a player finds through the index, which must agree with the headers."""
    movi_list = 216
    riff_size, movi_size, frames = (struct.unpack_from("<I", avi, offset)[0] for offset in (4, movi_list, 48))
    index = movi_list + 4 + movi_size
    assert avi[:4] == b"RIFF" and avi[index:index + 4] == b"idx1" and riff_size + 8 <= len(avi)
    assert struct.unpack_from("<I", avi, index + 4)[0] == 16 * frames
    return frames


def test_a_recording_that_fills_the_disk_keeps_what_fitted(lab):
    host_pc, viewer_pc = lab.pcs("host", "viewer")
    host_pc.sample_window(moving=True)
    host = ConsoleHost(host_pc)
    videos = viewer_pc.home / VIDEOS
    fill_up(viewer_pc, videos)
    window = ViewerWindow(viewer_pc, host_pc.address, host.password)
    window.picture()
    window.press("record")

    def finished():
        """Its headers say how long it is only once it is complete."""
        listing = viewer_pc.node.start("sh", "-c", f'cat "{videos}"/*.avi').finish()
        avi = listing.stdout
        return len(avi) > 8 and struct.unpack_from("<I", avi, 4)[0] and avi

    assert frames_in(wait_until(finished, "the end of the recording")) > 0


def test_a_server_that_dies_ends_its_sessions_and_the_pc_comes_back_online(lab):
    server = lab.server()
    pc = lab.pc()
    stranger = lab.pc("stranger", lan=lab.router().lan, env={"OSKATULM_NO_P2P": "1"})
    host = ConsoleHost(pc).wait_until_online()
    big = stranger.home / "big.bin"
    with big.open("wb") as sparse:
        sparse.truncate(TRANSFER_SIZE * 4)
    selftest = stranger.start("selftest", host.id, host.password, big, env={"OSKATULM_SELFTEST_DEST": "documents"})
    credentials = {"OSKATULM_PASSWORD": host.password}
    command = stranger.start(stranger.exe, "run", host.id, "cmd", exe=r"C:\lab\launch.exe",
                             env=credentials | {"OSKATULM_SCRIPT": CHILD})
    wait_until(lambda: children(pc), "the command's child")
    arriving = pc.home / "Documents" / big.name
    wait_until(lambda: arriving.exists() and arriving.stat().st_size > 0, "the file to arrive")

    server.process.kill()
    selftest.wait_for_line("^Error: failed to fill whole buffer$")
    command.wait()
    assert int((stranger.drive_c / "lab/exit-code").read_text()) == RUN_FAILED
    assert command.stderr == b"the session ended: failed to fill whole buffer\n"
    host.process.wait_for_line(r"^Lost the OSKATULM server \(.+\), reconnecting\.\.\.$")
    host.process.wait_for_line(r"^\[internet viewer\] (session ended: .+|disconnected)$", count=2)
    wait_until(lambda: not children(pc), "the end of the command's child")
    server.start()
    host.wait_until_online(2)
    reached = stranger.run("run", host.id, "cmd", env=credentials | {"OSKATULM_SCRIPT": "echo reached"})
    assert reached.check().lines[-1] == "reached"


def test_a_viewer_whose_host_dies_says_so_saves_its_recording_and_closes(lab):
    host_pc, viewer_pc = lab.pcs("host", "viewer")
    host_pc.sample_window(moving=True)
    host = ConsoleHost(host_pc)
    window = ViewerWindow(viewer_pc, host_pc.address, host.password)
    window.picture()
    window.press("record")
    time.sleep(RECORDING_SECONDS)  # for something to record
    host.process.kill()
    wait_until(lambda: has_colour(viewer_pc.screen.screenshot(), SESSION_ENDED, 20).sum() > ENOUGH_TEXT, "the end")
    window.process.wait()
    assert window.process.exit_code == 0
    [recording] = (viewer_pc.home / VIDEOS).glob("*.avi")
    assert frames_in(recording.read_bytes()) > 0


def test_a_viewer_window_that_is_killed_leaves_the_pc_as_it_was(lab):
    host_pc, viewer_pc = lab.pcs("host", "viewer")
    sample = host_pc.sample_window(area=(0, 0, 1000, 600))
    host = ConsoleHost(host_pc)
    window = ViewerWindow(viewer_pc, host_pc.address, host.password)
    window.picture()
    menu = window.actions_menu()  # which stays open for its switches
    window.click(menu["hide screen"])
    window.click(menu["block input"])
    wait_until(lambda: shows_the_cover(host_pc), "the cover")
    viewer_pc.screen.key_down("shift")
    wait_until(lambda: keys_down(host_pc), "the viewer's key")
    sample.window.activate()
    host_pc.screen.type("locked")

    window.process.kill()
    host.process.wait_for_line(VIEWER_GONE)
    wait_until_free(host_pc, sample)


def test_a_viewer_that_stops_reading_holds_up_no_window_and_is_let_go_after_a_minute(pc):
    """The host sends a file to a viewer that takes nothing: the home window goes on working, and a minute later the
    host ends the session as a Disconnect would."""
    pc.data_folder.mkdir(parents=True, exist_ok=True)
    (pc.data_folder / "ask.txt").write_text("0")
    home = HomeWindow(pc)
    _, password = home.shown_id_and_password()
    viewer = ScriptedViewer(pc.node.connect("127.0.0.1", DEFAULT_PORT), password)
    viewer.wait_for(wire.Tiles)
    viewer.stop_reading()
    flood = pc.home / "flood.bin"
    with flood.open("wb") as file:
        file.truncate(FLOOD_SIZE)
    home.send_file(flood)
    started = time.monotonic()

    # A line sent now waits behind the file, and the window must not wait with it.
    rows = len(home.session_card())
    home.say("are you there?")
    wait_until(lambda: len(home.session_card()) > rows, "the line in the current session card")
    assert len(home.this_pc()) == 3, "Copy; Copy and New; Disconnect"

    line = home.process.wait_for_line(r"^\[[\d.:]+\] session ended: (.+)$", timeout=STALLED_VIEWER_LIMIT + PATIENCE)
    assert line[1] == f"the viewer took nothing for {STALLED_VIEWER_LIMIT} s"
    assert time.monotonic() - started >= STALLED_VIEWER_LIMIT - 5
    wait_until(lambda: len(home.this_pc()) == 2, "the viewers row to go")
    viewer.resume_reading()
    wait_until(lambda: not viewer.connected, "the viewer to see the end")
    viewer.close()

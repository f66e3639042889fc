"""The host's screen reaches a viewer, as tiles and as H.264."""

import re
import subprocess

from lab import is_near, prefix, sample_window, video, wait_until, wire
from lab.pictures import difference
from lab.scripted_viewer import ConsoleHost
from lab.viewer_window import REMOTE_SIZE, ViewerWindow
from PIL import Image

# What lossy coding may cost. A click changes less than this, so the tests look at the marker's colour too.
TOLERANCE = 3
MIDDLE = (640, 360)
PICTURES_PER_CHANGE = 12
# Choosing a screen makes the host send a whole picture, also when its first one went out before it heard of video.
AS_VIDEO = {"OSKATULM_PROBE_VIDEO": "1", "OSKATULM_PROBE_SCREEN": "1"}
# As on the N editions of Windows until their media pack is installed.
WITHOUT_MEDIA_FOUNDATION = {"WINEDLLOVERRIDES": prefix.ENVIRONMENT["WINEDLLOVERRIDES"] + ";mfplat=d"}


def assert_shows(picture, screen):
    assert difference(picture, screen) < TOLERANCE
    assert is_near(picture.getpixel(MIDDLE), screen.getpixel(MIDDLE))


class Probe:
    def __init__(self, pc, host, name, env=None):
        self._shot = pc.home / name
        self.process = pc.start("probe", host.pc.address, host.password,
                                env={"OSKATULM_PROBE_SHOT": pc.windows_path(self._shot)} | (env or {}))

    def assert_saw(self, screen):
        """Waits for its end and returns what it printed."""
        self.process.finish().check()
        assert_shows(Image.open(self._shot), screen)
        assert not re.search("bad video|could not be shown", self.process.output)
        return self.process.output


def still_screen(pc):
    pc.sample_window()
    wait_until(lambda: is_near(pc.screen.pixel(10, 10), sample_window.BLOCKS[0]), "the sample window")
    return pc.screen.screenshot()


def test_a_host_without_duplication_or_an_encoder_sends_the_tiles_that_change(lab):
    sharing, watching = lab.pcs("host", "viewer")
    video.install_decoder(watching)
    screen = still_screen(sharing)
    host = ConsoleHost(sharing)

    plain, hopeful = Probe(watching, host, "plain.png"), Probe(watching, host, "hopeful.bmp", AS_VIDEO)
    assert re.search(r"^1 updates in .* 60 tiles", plain.assert_saw(screen), re.MULTILINE)
    output = hopeful.assert_saw(screen)
    assert "decoding took" in output and "H.264" not in output

    with host.viewer() as viewer:
        viewer.click(*MIDDLE)
        wait_until(lambda: is_near(viewer.picture().getpixel(MIDDLE), sample_window.MARKER[1]), "the marker")
        changed = {(x, y) for tiles in viewer.received(wire.Tiles)[1:] for x, y, _ in wire.tiles_of(tiles)}
        assert changed == {(512, 256), (640, 256), (512, 384), (640, 384)}


def test_video_is_shown_by_three_decoders_and_stops_on_a_still_screen(lab, tmp_path):
    sharing, watching = lab.pcs("host", "viewer")
    video.install_encoder(sharing)
    video.install_decoder(watching)
    screen = still_screen(sharing)
    host = ConsoleHost(sharing)

    with host.viewer() as viewer:
        viewer.wait_for(wire.Tiles)
        viewer.control(wire.Cmd.VIDEO_ON)
        viewer.send(wire.SelectMonitor(1))
        viewer.wait_for(wire.Video, PICTURES_PER_CHANGE)
        stand_in = Probe(watching, host, "video.png", AS_VIDEO)
        stand_in.process.wait_for_line("first H.264 picture 1280x720")
        viewer.click(*MIDDLE)
        wait_until(lambda: sharing.screen.pixel(*MIDDLE) == sample_window.MARKER[1], "the marker")
        clicked = sharing.screen.screenshot()
        wines_own = Probe(sharing, host, "video.png", AS_VIDEO)
        for probe in (stand_in, wines_own):
            assert "first H.264 picture 1280x720" in probe.assert_saw(clicked)

        # By now the screen has stood still for many seconds. A copy may have caught the marker half drawn.
        viewer.wait_for(wire.Video, 2 * PICTURES_PER_CHANGE)
        assert len(viewer.received(wire.Video)) < 3 * PICTURES_PER_CHANGE
        stream = b"".join(message.data for message in viewer.received(wire.Video))

    subprocess.run(["ffmpeg", "-v", "error", "-xerror", "-f", "h264", "-i", "-", "-fps_mode", "passthrough",
                    tmp_path / "%03d.bmp"], input=stream, check=True)
    pictures = [Image.open(file) for file in sorted(tmp_path.glob("*.bmp"))]
    assert len(pictures) >= 2 * PICTURES_PER_CHANGE
    assert_shows(pictures[0], screen)
    assert_shows(pictures[-1], clicked)


def test_without_media_foundation_a_pc_shares_and_views_in_tiles(lab):
    plain = lab.pc("plain", env=WITHOUT_MEDIA_FOUNDATION)
    sharing = lab.pc("host")
    video.install_encoder(plain)  # what each would use if it could
    video.install_decoder(plain)
    video.install_encoder(sharing)
    own_screen, screen = still_screen(plain), still_screen(sharing)
    assert plain.run("--version").stdout == b"0.11.4\n"

    with ConsoleHost(plain).viewer() as viewer:
        viewer.wait_for(wire.Tiles)
        viewer.control(wire.Cmd.VIDEO_ON)
        viewer.send(wire.SelectMonitor(1))
        viewer.wait_for(wire.Tiles, 2)
        viewer.sync()
        assert viewer.received(wire.Video) == []
        assert_shows(viewer.picture(), own_screen)

    host = ConsoleHost(sharing)
    output = Probe(plain, host, "hopeful.png", AS_VIDEO).assert_saw(screen)
    assert re.search(r"^\d+ updates in .* [1-9]\d* tiles", output, re.MULTILINE)
    assert "H.264" not in output and "decoding took" not in output, "it says that it cannot decode video"

    window = ViewerWindow(plain, sharing.address, host.password)
    on_host = window.remote_points()
    for block, colour in enumerate(sample_window.BLOCKS):
        x = round((block + 0.5) * REMOTE_SIZE[0] / 4)
        wait_until(lambda: is_near(window.window.pixel(*on_host(x, 100)), colour), f"block {block} in the viewer")
    window.close()

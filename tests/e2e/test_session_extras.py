"""What a session carries beside picture and input: files, clipboard, voice, drawing, privacy and the wallpaper."""

import io
import itertools
import random
import struct
import warnings

import numpy
from lab import ConsoleHost, is_near, sample_window, wait_until, wire
from PIL import Image

with warnings.catch_warnings(action="ignore", category=DeprecationWarning):
    import audioop

MAX_OPEN_TRANSFERS = 8
INBOX = "Downloads/OSKA TULM/"
SAVED_AS = {
    "تقرير نهائي.pdf": INBOX + "تقرير نهائي.pdf",
    "desktop/صورة 🙂.png": "Desktop/صورة 🙂.png",
    "documents/a.txt": "Documents/a.txt",
    "downloads/a.txt": "Downloads/a.txt",
    "a.txt": INBOX + "a.txt",
    "projects/A.TXT": INBOX + "A (1).TXT",
    "a.txt. . ": INBOX + "a (2).txt",
    "../../up.exe": INBOX + "up.exe",
    r"desktop/..\..\up.exe": "Desktop/up.exe",
    r"C:\Windows\System32\evil.dll": INBOX + "evil.dll",
    r"\\server\share\unc.txt": INBOX + "unc.txt",
    "C:drive.txt": INBOX + "C_drive.txt",
    "b.txt:stream": INBOX + "b.txt_stream",
    "..": INBOX + "file",
    "": INBOX + "file (1)",
    "NUL": INBOX + "_NUL",
    "documents/com1.tar.gz": "Documents/_com1.tar.gz",
    'a<b>"|?*\0\n.txt': INBOX + "a_b_______.txt",
    "report\u202efdp.exe": INBOX + "report_fdp.exe",
    "\u2066\u200bb\ufeff.txt\U000e0041": INBOX + "__b_.txt_",
    "folder": INBOX + "folder (1)",
    "long" * 60: INBOX + "long" * 60,
}

VOICE_RATE = 16000
TONE_HZ = 440
RED, BLUE = (230, 45, 45), (40, 120, 224)
COVER_BLUE = (11, 27, 69)


def send_interleaved(viewer, files):
    """Keeps as many transfers open as a receiver takes, and sends their chunks in turn."""
    numbered = list(enumerate(files.items()))
    for first in range(0, len(numbered), MAX_OPEN_TRANSFERS):
        transfers = [[wire.FileStart(number, len(content), name),
                      *(wire.FileData(number, content[at:at + 100_000]) for at in range(0, len(content), 100_000)),
                      wire.FileEnd(number)] for number, (name, content) in numbered[first:first + MAX_OPEN_TRANSFERS]]
        for turn in itertools.zip_longest(*transfers):
            viewer.send(*filter(None, turn))


def files_on(pc):
    """All but the logs of the lab's stand-ins."""
    return {path for path in pc.drive_c.rglob("*") if path.is_file() and path.suffix != ".calls"}


def wallpaper_of(viewer):
    count = len(viewer.received(wire.Wallpaper))
    viewer.control(wire.Cmd.REQUEST_WALLPAPER)
    picture = Image.open(io.BytesIO(viewer.wait_for(wire.Wallpaper, count + 1).jpeg))
    assert (picture.format, picture.size) == ("JPEG", (320, 180))
    return picture


def test_files_clipboard_and_wallpaper(pc):
    (pc.home / INBOX / "folder").mkdir(parents=True)
    with ConsoleHost(pc).viewer() as viewer:
        before = files_on(pc)
        files = {name: random.randbytes(number * 40_001) for number, name in enumerate(SAVED_AS)}
        send_interleaved(viewer, files)
        viewer.sync()
        assert files_on(pc) - before == {pc.home / saved for saved in SAVED_AS.values()}
        assert [name for name, saved in SAVED_AS.items() if (pc.home / saved).read_bytes() != files[name]] == []

        for number in range(3):
            viewer.send(wire.Clipboard(f"من المشاهد {number} 🙂"))
            wait_until(lambda: pc.screen.clipboard == f"من المشاهد {number} 🙂", "the viewer's text on the host")
            pc.screen.clipboard = f"من المضيف {number}"
            viewer.wait_for(wire.Clipboard, text=f"من المضيف {number}")
        assert [copied.text for copied in viewer.received(wire.Clipboard)] == [f"من المضيف {n}" for n in range(3)]

        assert len(wallpaper_of(viewer).getcolors()) == 1
        portrait = Image.new("RGB", (1080, 1920), RED)
        portrait.paste(BLUE, (0, 656, 1080, 1263))
        transcoded = pc.home / "AppData/Roaming/Microsoft/Windows/Themes/TranscodedWallpaper"
        transcoded.parent.mkdir(parents=True, exist_ok=True)
        portrait.save(transcoded, "PNG")
        assert all(is_near(colour, BLUE) for _, colour in wallpaper_of(viewer).getcolors())


def decode_independently(packet):
    predictor, step_index, _ = struct.unpack_from("<hBB", packet)
    high_nibble_first = bytes((codes << 4 | codes >> 4) & 0xFF for codes in packet[4:])
    return audioop.adpcm2lin(high_nibble_first, 2, (predictor, step_index))[0]


def holds_the_tone(sound):
    """True if some tenth of a second is loud, and nearly all of it is the tone."""
    size = VOICE_RATE // 10
    samples = numpy.frombuffer(sound[:len(sound) // (2 * size) * 2 * size], "<i2").reshape(-1, size)
    power = abs(numpy.fft.rfft(samples)) ** 2
    tone = power[:, TONE_HZ // 10]
    return any((samples.std(axis=1) > 4000) & (tone > 0.9 * power.sum(axis=1)))


def test_a_tone_goes_from_one_microphone_to_the_other_speakers(lab):
    speaking, listening = lab.pcs("speaking", "listening", sound=True)
    with ConsoleHost(speaking).viewer() as source, ConsoleHost(listening).viewer() as sink:
        # A host plays from the start of a call, and sends only once its user has agreed.
        sink.control(wire.Cmd.CALL_START)
        source.control(wire.Cmd.CALL_START)
        speaking.screen.window("OSKA TULM").activate()
        assert not source.received(wire.Voice)
        speaking.screen.key("Return")
        source.wait_for(wire.Control, cmd=wire.Cmd.CALL_START)

        speakers = listening.sound.record_speakers(VOICE_RATE)
        tone = 10000 * numpy.sin(2 * numpy.pi * TONE_HZ * numpy.arange(120 * VOICE_RATE) / VOICE_RATE)
        speaking.sound.play_into_microphone(tone.astype("<i2").tobytes(), VOICE_RATE)
        packets = []

        def pass_on_and_listen():
            fresh = source.received(wire.Voice)[len(packets):]
            sink.send(*fresh)
            packets.extend(voice.data for voice in fresh)
            return holds_the_tone(speakers.stdout)

        wait_until(pass_on_and_listen, "the tone from the speakers")
        assert {len(packet) for packet in packets} == {164}
        assert holds_the_tone(b"".join(map(decode_independently, packets)))
        assert not sink.received(wire.Voice)


def test_drawing_blank_screen_and_input_lock_end_with_the_last_session(pc):
    # The window manager would keep a window that fills the screen above all others.
    sample = pc.sample_window(area=(0, 0, 1000, 600))
    host = ConsoleHost(pc)

    def wait_for_colour(colour, what):
        wait_until(lambda: is_near(pc.screen.pixel(20, 179), colour, 4), what)

    with host.viewer() as viewer:
        viewer.wait_for(wire.Tiles)
        viewer.send(wire.Draw(0, 16384, 13), wire.Draw(65535, 16384, 1))
        wait_for_colour(BLUE, "the stroke")
        wait_until(lambda: is_near(viewer.picture().getpixel((700, 179)), BLUE, 60), "the stroke in the stream")
        pc.screen.click(20, 179)
        sample.wait_for_event("up left 20 179")

        viewer.control(wire.Cmd.INPUT_LOCK_ON, wire.Cmd.INPUT_LOCK_ON)
        viewer.sync()
        pc.screen.type("local")
        pc.screen.click(50, 50, "right")
        viewer.type("remote")
        viewer.click(60, 60)
        sample.wait_for_event("up left 60 60")
        viewer.control(wire.Cmd.INPUT_LOCK_OFF)
        viewer.sync()
        pc.screen.type("1")
        wait_until(lambda: sample.typed == "remote1", lambda: f"the keys, not {sample.typed!r}")
        assert not [event for event in sample.events if "right" in event]

        viewer.control(wire.Cmd.BLANK_ON)
        wait_for_colour(COVER_BLUE, "the cover")
        viewer.control(wire.Cmd.BLANK_OFF)
        wait_for_colour(BLUE, "the cover to go")
        viewer.control(wire.Cmd.INPUT_LOCK_ON, wire.Cmd.BLANK_ON)
        wait_for_colour(COVER_BLUE, "the cover again")

    host.process.wait_for_line("disconnected")
    wait_for_colour(sample_window.BLOCKS[0], "the cover and the stroke to go")
    pc.screen.type("2")
    wait_until(lambda: sample.typed == "remote12", "the keyboard to work again")

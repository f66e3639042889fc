"""A viewer that a test steers message by message, and the console host that it usually talks to."""

import contextlib
import io
import itertools
import socket
import struct
import threading

from PIL import Image

from . import wire
from .waiting import PATIENCE, wait_until

DEFAULT_PORT = 47800
FILE_CHUNK = 256 * 1024
FRACTION_MAX = 65535


class ConsoleHost:
    """`OSKATULM.exe host`, running on a PC."""

    def __init__(self, pc, env=None):
        self.pc = pc
        self.process = pc.start("host", env=env)
        self.port = int((env or {}).get("OSKATULM_PORT", DEFAULT_PORT))
        self.id = self.process.wait_for_line(r"ID +: ([\d ]+)")[1].replace(" ", "")
        self.password = self.process.wait_for_line(r"Password : (\d+)")[1]

    def wait_until_online(self, count=1):
        """Waits for the `count`th registration with the lab's server."""
        self.process.wait_for_line("^Online: ", count)
        return self

    def viewer(self, password=None, **options):
        return ScriptedViewer(self.pc.node.connect(self.pc.address, self.port), password or self.password, **options)


class ScriptedViewer:
    """Keeps all that the host sends and acknowledges its pictures. A host that says no raises `wire.Refused`."""

    def __init__(self, connection, password, name="111 222 333 (v2)"):
        self._connection = connection
        connection.settimeout(PATIENCE)
        self._channel = wire.Channel(connection, password, name)
        connection.settimeout(None)
        self.fingerprint = self._channel.fingerprint
        self._messages = []
        self._fault = None
        self._ids = itertools.count(1)
        self._reading = threading.Event()
        self._reading.set()
        self._reader = threading.Thread(target=self._keep_reading, daemon=True)
        self._reader.start()

    @property
    def connected(self):
        return self._reader.is_alive()

    def send(self, *messages):
        for message in messages:
            self._channel.send(message)

    def control(self, *commands):
        self.send(*map(wire.Control, commands))

    def received(self, kind, **fields):
        """The messages of a kind so far, or only those with these values: `received(wire.Control, cmd=13)`."""
        if self._fault:
            raise self._fault
        return [message for message in self._messages
                if isinstance(message, kind) and fields.items() <= vars(message).items()]

    def wait_for(self, kind, count=1, **fields):
        """Waits until `received` gives `count` messages, and returns the last of them."""
        def found():
            connected, messages = self.connected, self.received(kind, **fields)
            assert len(messages) >= count or connected, f"the session ended before a {kind.__name__} {fields}"
            return messages[count - 1:count]

        return wait_until(found, f"a {kind.__name__} {fields}")[0]

    def sync(self):
        """Returns once the host has taken up everything that was sent before."""
        answers = len(self.received(wire.Perms))
        self.control(wire.Cmd.QUERY_PERMISSIONS)
        self.wait_for(wire.Perms, answers + 1)

    def picture(self):
        """The host's screen as the tiles so far show it."""
        first = self.wait_for(wire.Tiles)
        picture = Image.new("RGB", (first.width, first.height))
        for message in self.received(wire.Tiles):
            if picture.size != (message.width, message.height):
                picture = Image.new("RGB", (message.width, message.height))
            for x, y, jpeg in wire.tiles_of(message):
                picture.paste(Image.open(io.BytesIO(jpeg)), (x, y))
        return picture

    def move(self, x, y):
        """To a pixel of the picture."""
        first = self.wait_for(wire.Tiles)
        self.send(wire.MouseMove(-(-x * FRACTION_MAX // (first.width - 1)), -(-y * FRACTION_MAX // (first.height - 1))))

    def click(self, x, y, button=wire.LEFT):
        self.move(x, y)
        self.send(wire.MouseButton(button, True), wire.MouseButton(button, False))

    def type(self, text):
        """Small letters, digits and blanks."""
        for key in text.upper().encode():
            self.send(wire.Key(key, True), wire.Key(key, False))

    def send_file(self, name, content):
        transfer = next(self._ids)
        chunks = (content[start:start + FILE_CHUNK] for start in range(0, len(content), FILE_CHUNK))
        self.send(wire.FileStart(transfer, len(content), name), *(wire.FileData(transfer, chunk) for chunk in chunks),
                  wire.FileEnd(transfer))

    def start_command(self, text, shell=wire.CMD):
        """Returns the command's id."""
        command = next(self._ids)
        self.send(wire.RunScript(command, shell, text))
        return command

    def output_of(self, command):
        return "".join(message.text for message in self.received(wire.ScriptOutput, id=command))

    def exit_code_of(self, command):
        return self.wait_for(wire.ScriptOutput, id=command, done=True).code

    def stop_reading(self):
        """Takes nothing more of what the host sends, after the message that is arriving now, until `resume_reading`."""
        self._reading.clear()

    def resume_reading(self):
        self._reading.set()

    def close(self):
        """Hangs up without releasing or undoing anything. What was sent before still arrives."""
        with contextlib.suppress(OSError):
            self._connection.shutdown(socket.SHUT_WR)
        self._reader.join(PATIENCE)
        assert not self.connected, "the host did not hang up"
        self._channel.close()

    def abort(self):
        """Hangs up as a viewer that is killed would: at once, and with a reset if the host still had data for it."""
        self._connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        # A socket stays open while a thread waits in it. This wakes the reader without a word to the host.
        self._connection.shutdown(socket.SHUT_RD)
        self._reader.join(PATIENCE)
        self._channel.close()

    def __enter__(self):
        return self

    def __exit__(self, *error):
        self.close()

    def _keep_reading(self):
        try:
            while self._reading.wait():
                message = self._channel.receive()
                self._messages.append(message)
                if isinstance(message, (wire.Tiles, wire.Video)):
                    with contextlib.suppress(ConnectionError):
                        self.send(wire.Ack())
        except ConnectionError:
            pass
        except Exception as fault:
            self._fault = fault

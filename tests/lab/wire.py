"""The session protocol, written a second time and on other libraries, so that it also checks the program's own."""

import dataclasses
import enum
import hashlib
import struct
import threading

from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PublicKey
from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305
from spake2 import SPAKE2_A

PREAMBLE = b"OSKA\x03"
VIEWER_NONCE, HOST_NONCE = 1, 2
LEFT, RIGHT, MIDDLE = range(3)
CMD, POWERSHELL = range(2)
FAST, BALANCED, BEST = range(3)

Cmd = enum.IntEnum("Cmd", """TASK_MANAGER LOCK_PC BLANK_ON BLANK_OFF RESTART WINDOWS_KEY INPUT_LOCK_ON INPUT_LOCK_OFF
    VIDEO_ON REQUEST_KEY_FRAME QUERY_FEATURES ACCEPTS_STROKES RUNS_COMMANDS TAKES_COMMAND_INPUT SHOWS_ANNOTATIONS
    QUERY_PERMISSIONS TAKES_CALLS CALL_START CALL_STOP REQUEST_WALLPAPER""")

_KINDS = {}


def _kind(name, code, fields="", numbers="", rest=None):
    """`numbers` is the struct format of the first fields. The last one, if it is a str or bytes, runs to the end."""
    layout = {"code_on_wire": code, "numbers": struct.Struct("<" + numbers), "rest": rest}
    _KINDS[code] = dataclasses.make_dataclass(name, fields.split(), namespace=layout, frozen=True)
    return _KINDS[code]


Hello = _kind("Hello", 1, "name", rest=str)
HelloOk = _kind("HelloOk", 2, "extras public_key signature", "?32s64s")
Declined = _kind("Declined", 3)
Tiles = _kind("Tiles", 11, "width height count data", "III", bytes)
Ack = _kind("Ack", 12)
MouseMove = _kind("MouseMove", 20, "x y", "HH")
MouseButton = _kind("MouseButton", 21, "button down", "B?")
Wheel = _kind("Wheel", 22, "delta", "h")
Key = _kind("Key", 23, "vk down", "H?")
Clipboard = _kind("Clipboard", 30, "text", rest=str)
FileStart = _kind("FileStart", 31, "id size name", "IQ", str)
FileData = _kind("FileData", 32, "id data", "I", bytes)
FileEnd = _kind("FileEnd", 33, "id", "I")
Chat = _kind("Chat", 34, "text", rest=str)
Control = _kind("Control", 35, "cmd", "B")
Monitors = _kind("Monitors", 36, "count current", "BB")
SelectMonitor = _kind("SelectMonitor", 37, "index", "B")
Quality = _kind("Quality", 38, "level", "B")
Video = _kind("Video", 39, "width height data", "II", bytes)
Draw = _kind("Draw", 40, "x y kind", "HHB")
RunScript = _kind("RunScript", 41, "id shell text", "IB", str)
ScriptOutput = _kind("ScriptOutput", 42, "id done code text", "I?i", str)
ScriptInput = _kind("ScriptInput", 43, "id stop text", "I?", str)
Annot = _kind("Annot", 44, "data", rest=bytes)
Perms = _kind("Perms", 45, "bits", "H")
Voice = _kind("Voice", 46, "data", rest=bytes)
Wallpaper = _kind("Wallpaper", 47, "jpeg", rest=bytes)


class Refused(Exception):
    """The host said "wrong code" or "declined"."""


def encode(message):
    values = list(vars(message).values())
    rest = values.pop() if message.rest else b""
    payload = message.numbers.pack(*values) + (rest.encode() if isinstance(rest, str) else rest)
    return struct.pack("<BI", message.code_on_wire, len(payload)) + payload


def decode(frame):
    code, length = struct.unpack_from("<BI", frame)
    kind, payload = _KINDS[code], frame[5:]
    assert length == len(payload), f"a {kind.__name__} of {len(payload)} bytes says that it has {length}"
    numbers, rest = kind.numbers.unpack_from(payload), payload[kind.numbers.size:]
    if kind.rest is None:
        assert not rest, f"a {kind.__name__} is {len(rest)} bytes too long"
        return kind(*numbers)
    return kind(*numbers, rest.decode() if kind.rest is str else rest)


def tiles_of(message):
    """Each tile of a `Tiles` as its x, y and JPEG."""
    offset = 0
    for _ in range(message.count):
        x, y, _, _, length = struct.unpack_from("<4HI", message.data, offset)
        offset += 12 + length
        yield x, y, message.data[offset - length:offset]


class Channel:
    """The viewer's end of a connection, after the whole handshake. One thread receives; any may send."""

    def __init__(self, connection, password, name):
        self._connection = connection
        self._input = connection.makefile("rb")
        self._sending = threading.Lock()
        self._sent = self._received = 0

        exchange = SPAKE2_A(password.encode(), idA=b"oskatulm-viewer", idB=b"oskatulm-host")
        is_permanent = not (len(password) == 6 and password.isascii() and password.isdigit())
        connection.sendall(PREAMBLE + bytes([is_permanent]) + self._record(exchange.start()))
        key = exchange.finish(self._read_record())
        self._cipher = ChaCha20Poly1305(key)

        self.send(Hello(name))
        answer = self.receive()
        if answer == Declined():
            raise Refused("declined")
        transcript = hashlib.sha256(b"oskatulm-device-identity-v1" + key).digest()
        Ed25519PublicKey.from_public_bytes(answer.public_key).verify(answer.signature, transcript)
        self.fingerprint = hashlib.sha256(answer.public_key).digest()[:8].hex("-", 2).upper()

    def send(self, message):
        """Takes a message, or the bytes of a frame that may be anything."""
        frame = message if isinstance(message, bytes) else encode(message)
        with self._sending:
            sealed = self._cipher.encrypt(struct.pack("<IQ", VIEWER_NONCE, self._sent), frame, None)
            self._sent += 1
            self._connection.sendall(self._record(sealed))

    def receive(self):
        frame = self._cipher.decrypt(struct.pack("<IQ", HOST_NONCE, self._received), self._read_record(), None)
        self._received += 1
        return decode(frame)

    def close(self):
        self._input.close()
        self._connection.close()

    @staticmethod
    def _record(body):
        return struct.pack("<I", len(body)) + body

    def _read_record(self):
        length, = struct.unpack("<I", self._read(4))
        if length == 0:
            raise Refused("wrong code")
        return self._read(length)

    def _read(self, size):
        data = self._input.read(size)
        if len(data) < size:
            raise ConnectionError("the host closed the connection")
        return data

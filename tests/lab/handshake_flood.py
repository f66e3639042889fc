"""Run beside the server: a flood of TLS handshakes that costs its sender nothing. It records one ClientHello, then
replays it from loopback addresses of its own, with `in_flight` connections at a time spread over them, for `seconds`:
each connection sends the greeting, reads the server's first bytes or its refusal, and is reset, and another takes its
place. It does no cryptography itself, while the server does a key exchange and a signature for each greeting that it
answers. Prints "{answered} answered {refused} refused" as it ends.

    python3 handshake_flood.py ADDRESS PORT SERVER_NAME SOURCES IN_FLIGHT SECONDS

The sources are 127.2.0.1, 127.2.1.1 and so on."""

import contextlib
import resource
import selectors
import socket
import ssl
import struct
import sys
import time

# A connection that has had no answer in this time is given up, as one whose greeting the server never took.
GIVE_UP_SECONDS = 5
RESET = struct.pack("ii", 1, 0)  # SO_LINGER on, for no time: a reset, which leaves neither end anything to keep


def flood_source(number):
    return f"127.2.{number}.1"


def recorded_client_hello(server_name):
    """The first flight of an ordinary TLS client, as it would send it to the server of that name. It offers a P-256
    key, which the server takes without asking for another: a full key exchange."""
    context = ssl.create_default_context()
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    context.set_ecdh_curve("prime256v1")
    written = ssl.MemoryBIO()
    client = context.wrap_bio(ssl.MemoryBIO(), written, server_hostname=server_name)
    with contextlib.suppress(ssl.SSLWantReadError):
        client.do_handshake()
    return written.read()


class Flood:
    def __init__(self, address, port, hello, sources):
        self._target = (address, port)
        self._hello = hello
        self._sources = [flood_source(number) for number in range(sources)]
        self._watched = selectors.DefaultSelector()
        self._began = {}
        self._opened = 0
        self.answered = 0
        self.refused = 0

    def open_one(self):
        connection = socket.socket()
        connection.setblocking(False)
        connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, RESET)
        connection.bind((self._sources[self._opened % len(self._sources)], 0))
        self._opened += 1
        connection.connect_ex(self._target)
        self._watched.register(connection, selectors.EVENT_WRITE)
        self._began[connection] = time.monotonic()

    def close(self, connection):
        self._watched.unregister(connection)
        del self._began[connection]
        connection.close()

    def step(self, connection, events):
        """Sends the greeting once connected, and takes the first answer. Whether the connection is done."""
        try:
            if events & selectors.EVENT_WRITE:
                connection.send(self._hello)
                self._watched.modify(connection, selectors.EVENT_READ)
                return False
            answered = bool(connection.recv(1))
        except OSError:
            answered = False
        self.answered += answered
        self.refused += not answered
        return True

    def run(self, in_flight, seconds):
        ends = time.monotonic() + seconds
        while time.monotonic() < ends:
            while len(self._began) < in_flight:
                self.open_one()
            for key, events in self._watched.select(timeout=0.1):
                if self.step(key.fileobj, events):
                    self.close(key.fileobj)
            given_up = time.monotonic() - GIVE_UP_SECONDS
            for connection in [c for c, began in self._began.items() if began < given_up]:
                self.refused += 1
                self.close(connection)
        for connection in list(self._began):
            self.close(connection)


def main(address, port, server_name, sources, in_flight, seconds):
    _, most_descriptors = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (most_descriptors, most_descriptors))
    flood = Flood(address, int(port), recorded_client_hello(server_name), int(sources))
    flood.run(int(in_flight), float(seconds))
    print(f"{flood.answered} answered {flood.refused} refused", flush=True)


if __name__ == "__main__":
    main(*sys.argv[1:])

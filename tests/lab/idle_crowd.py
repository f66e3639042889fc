"""Run on a node: keeps `count` connections to an address open that send nothing, and opens a new one for each that
the other side closes, for at most `seconds` or until its standard input ends. Prints "{count} open" once they all
are, then, as it ends, how many it opened in all.

    python3 idle_crowd.py ADDRESS PORT COUNT SECONDS"""

import os
import selectors
import socket
import sys
import time

CONNECT_SECONDS = 5
# So many reopenings a second at most, so that a host that closes everything at once is not flooded without end.
REOPENINGS_PER_SECOND = 200


def main(address, port, count, seconds):
    ends = time.monotonic() + seconds
    watched = selectors.DefaultSelector()
    watched.register(sys.stdin, selectors.EVENT_READ)
    opened = 0

    def open_one():
        nonlocal opened
        connection = socket.create_connection((address, port), timeout=CONNECT_SECONDS)
        connection.setblocking(False)
        watched.register(connection, selectors.EVENT_READ)
        opened += 1

    for _ in range(count):
        open_one()
    print(f"{count} open", flush=True)

    while time.monotonic() < ends:
        closed = []
        for key, _ in watched.select(timeout=max(0.0, ends - time.monotonic())):
            if key.fileobj is sys.stdin:
                if not os.read(sys.stdin.fileno(), 4096):
                    ends = 0
                continue
            try:
                if key.fileobj.recv(4096):
                    continue
            except OSError:
                pass
            closed.append(key.fileobj)
        for connection in closed:
            watched.unregister(connection)
            connection.close()
        for _ in closed:
            try:
                open_one()
            except OSError:
                pass  # the crowd is one smaller
        time.sleep(len(closed) / REOPENINGS_PER_SECOND)
    print(f"{opened} opened", flush=True)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]))

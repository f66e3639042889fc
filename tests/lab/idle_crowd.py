"""Run on a node: keeps `count` connections to an address open that send nothing, and opens a new one for each that
the other side closes, from the same address of the node, for at most `seconds` or until its standard input ends.
Prints "{count} open" once they all are, then, as it ends, how many it opened in all. The connections are spread over
the node's addresses that are given, one after the other; without any, they come from where the system chooses.

    python3 idle_crowd.py ADDRESS PORT COUNT SECONDS [FROM,FROM...]

`start_idle_crowd` runs it from the lab's side."""

import os
import selectors
import socket
import sys
import time

CONNECT_SECONDS = 5
# So many reopenings a second at most, so that a host that closes everything at once is not flooded without end.
REOPENINGS_PER_SECOND = 200


def start_idle_crowd(lab, address, port, count, seconds, sources=1):
    """Runs this on a new node of the lab's network, from `sources` addresses of that node, and returns its process once
    all the connections are open."""
    node = lab.node(lan=lab.lan)
    more = [str(lab.lan.subnet[200 + number]) for number in range(sources - 1)]
    if more:
        node.ip(*(f"address add {extra}/{lab.lan.subnet.prefixlen} dev eth0" for extra in more))
    spread = [",".join([node.address, *more])] if more else []
    crowd = node.start(sys.executable, __file__, address, port, count, seconds, *spread)
    crowd.wait_for_line(f"^{count} open$")
    return crowd


def main(address, port, count, seconds, sources):
    ends = time.monotonic() + seconds
    watched = selectors.DefaultSelector()
    watched.register(sys.stdin, selectors.EVENT_READ)
    opened = 0

    def open_one(source):
        nonlocal opened
        connection = socket.create_connection((address, port), timeout=CONNECT_SECONDS, source_address=(source, 0))
        connection.setblocking(False)
        watched.register(connection, selectors.EVENT_READ, source)
        opened += 1

    for number in range(count):
        open_one(sources[number % len(sources)])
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
            closed.append(key)
        for key in closed:
            watched.unregister(key.fileobj)
            key.fileobj.close()
        for key in closed:
            try:
                open_one(key.data)
            except OSError:
                pass  # the crowd is one smaller
        time.sleep(len(closed) / REOPENINGS_PER_SECOND)
    print(f"{opened} opened", flush=True)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]),
         sys.argv[5].split(",") if len(sys.argv) > 5 else [""])

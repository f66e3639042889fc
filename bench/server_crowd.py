"""A crowd that connects and says nothing must neither exhaust the server nor keep a PC from it: the time in which a
PC registers and is paired with a viewer, and the server's memory, while 20 addresses open connections to its TLS
port as fast as they can without sending a byte, beside the same without the crowd; and what one connection costs
the server before it speaks, and as a registered PC with and without TLS."""

import asyncio
import re
import resource
import selectors
import socket
import sys
import time
from pathlib import Path

from lab import Authority, Lab
from lab.figures import report
from lab.internet import SERVER_ADDRESS
from lab.server_clients import ServerClients, start_beside

CROWD_ADDRESSES = 20
HELD_PER_ADDRESS = 1000  # at most, so that the crowd's own descriptors last
CROWD_SECONDS = 20
PAIRINGS = 5
FIRST_ID = 100_000_000
# For the cost of one connection: as many as the server lets wait before they speak, and as many PCs.
SILENT_ADDRESSES, SILENT_PER_ADDRESS = 20, 50
PCS = 2000
OPENING_AT_ONCE = 50


def crowd_address(number):
    return f"127.2.{number}.1"


def pc_address(number):
    return f"127.3.{number // 250}.{number % 250 + 1}"


def open_crowd(port, addresses, per_address, seconds):
    """Keeps up to `per_address` connections from each address open that send nothing, reopening each one that the
    server closes, for `seconds`, or until all are open when `seconds` is 0. Prints how many it opened."""
    watched = selectors.DefaultSelector()
    held = [0] * addresses
    opened = 0

    def open_one(address):
        nonlocal opened
        connection = socket.socket()
        connection.setblocking(False)
        connection.bind((crowd_address(address), 0))
        connection.connect_ex((SERVER_ADDRESS, port))
        watched.register(connection, selectors.EVENT_READ, address)
        held[address] += 1
        opened += 1

    ends = time.monotonic() + seconds
    while True:
        for address in range(addresses):
            while held[address] < per_address:
                try:
                    open_one(address)
                except OSError:
                    break
        if not seconds or time.monotonic() > ends:
            break
        for key, _ in watched.select(timeout=0.01):
            try:
                if key.fileobj.recv(1):
                    continue
            except BlockingIOError:
                continue
            except OSError:
                pass
            watched.unregister(key.fileobj)
            key.fileobj.close()
            held[key.data] -= 1
    print(f"{opened} opened", flush=True)
    return watched


class Pcs:
    """PCs and viewers that speak the server's protocol, each from a loopback address of its own."""

    def __init__(self, url, root_pem):
        self._clients = ServerClients(url, root_pem, at_once=OPENING_AT_ONCE, max_queue=1, open_timeout=None)

    async def register(self, pc):
        # The same key for the same ID, since the data file keeps each ID's first.
        return await self._clients.register(pc_address(pc), FIRST_ID + pc, f"{pc:064x}")

    async def pairing_seconds(self, pc):
        """From the PC's first connection to both sides' "PAIRED"."""
        return await self._clients.pairing_seconds(pc_address(pc), pc_address(pc + 1), FIRST_ID + pc, f"{pc:064x}")


async def pair_repeatedly(pcs, first_pc):
    seconds = [await pcs.pairing_seconds(first_pc + 2 * i) for i in range(PAIRINGS)]
    print("paired in " + " ".join(f"{s:.3f}" for s in seconds), flush=True)


async def hold_registrations(pcs):
    held = await asyncio.gather(*map(pcs.register, range(PCS)))
    print(f"{len(held)} registered", flush=True)
    await asyncio.Future()  # until the lab ends them


def server_kib(server, name):
    return int(re.search(rf"{name}:\s*(\d+)", Path(f"/proc/{server.process.pid}/status").read_text())[1])


def on_node(server, *arguments):
    return start_beside(server, __file__, *arguments)


def kib_per_connection(server, start_load, pattern, count):
    """What the server's memory grows by for each connection of a load that holds its connections open."""
    before = server_kib(server, "VmRSS")
    load = start_load()
    load.wait_for_line(pattern, timeout=300)
    time.sleep(1)  # the server takes those that are still queued
    grown = server_kib(server, "VmRSS") - before
    load.kill()
    return grown / count


def measure():
    with Lab() as lab:
        authority = Authority(lab.folder)
        certificate = authority.issue(SERVER_ADDRESS)
        server = lab.server(certificate)
        port = 443
        silent_count = SILENT_ADDRESSES * SILENT_PER_ADDRESS
        silent = kib_per_connection(server, lambda: on_node(server, "silent", port, SILENT_ADDRESSES,
                                                            SILENT_PER_ADDRESS, 0), r"^\d+ opened", silent_count)
        server.stop()
        server.start(certificate)
        with_tls = kib_per_connection(server, lambda: on_node(server, "hold", server.url, authority.pem),
                                      r"^\d+ registered", PCS)
        server.stop()
        server.start(None)
        without_tls = kib_per_connection(server, lambda: on_node(server, "hold", server.url, authority.pem),
                                         r"^\d+ registered", PCS)
        server.stop()
        server.start(certificate)

        def pairing(first_pc):
            pairer = on_node(server, "pair", server.url, authority.pem, first_pc)
            return [float(s) for s in pairer.wait_for_line(r"^paired in (.*)", timeout=120)[1].split()]

        alone = pairing(first_pc=PCS)
        alone_mib = server_kib(server, "VmHWM") / 1024
        crowd = on_node(server, "crowd", port, CROWD_ADDRESSES, HELD_PER_ADDRESS, CROWD_SECONDS)
        time.sleep(CROWD_SECONDS / 4)
        crowded = pairing(first_pc=PCS + 2 * PAIRINGS)
        opened = int(crowd.wait_for_line(r"^(\d+) opened", timeout=CROWD_SECONDS + 60)[1])
        crowded_mib = server_kib(server, "VmHWM") / 1024

    report("server crowd", max(crowded), "s to pair", at_most=2,
           detail=f"{PAIRINGS} PCs; {max(alone):.3f} s without the crowd; {opened} silent connections opened "
                  f"from {CROWD_ADDRESSES} addresses in {CROWD_SECONDS} s")
    report("server crowd", crowded_mib, "MiB", at_most=512, detail=f"{alone_mib:.1f} MiB without the crowd")
    report("server connection", silent, "KiB", at_most=8, detail="over TLS, before it sends a byte")
    report("server connection", with_tls, "KiB", at_most=96, detail=f"a registered PC over TLS, of {PCS}")
    report("server connection", without_tls, "KiB", at_most=32, detail=f"a registered PC without TLS, of {PCS}")


if len(sys.argv) == 1:
    measure()
else:
    _, most_descriptors = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (most_descriptors, most_descriptors))
    role, *arguments = sys.argv[1:]
    if role in ("silent", "crowd"):
        port, addresses, per_address, seconds = map(int, arguments)
        kept = open_crowd(port, addresses, per_address, seconds)
        if role == "silent":
            sys.stdin.read()  # holds them until the lab ends it
    elif role == "hold":
        asyncio.run(hold_registrations(Pcs(*arguments)))
    else:
        url, root_pem, first_pc = arguments
        asyncio.run(pair_repeatedly(Pcs(url, root_pem), int(first_pc)))

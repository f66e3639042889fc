"""The server's peak memory with many PCs online and many sessions relayed, all over TLS."""

import asyncio
import re
import resource
import secrets
import sys
from pathlib import Path

import websockets
from lab import Authority, Lab
from lab.figures import report
from lab.internet import SERVER_ADDRESS
from lab.server_clients import ServerClients, start_beside

PCS = 2000
SESSIONS = 100
STALLED_SESSIONS = 10  # of those; nobody reads them
MESSAGE = secrets.token_bytes(256 * 1024)
BUSY_SECONDS = 10
PAIRING_SECONDS = 60
FIRST_ID = 100_000_000
OPENING_AT_ONCE = 50


def pc_address(pc):
    return f"127.1.{pc // 250}.{pc % 250 + 1}"


class Crowd:
    """The PCs. They run on the server's machine, each from a loopback address of its own."""

    def __init__(self, url, root_pem):
        self._clients = ServerClients(url, root_pem, at_once=OPENING_AT_ONCE, max_queue=1)
        self.relayed = 0

    async def register(self, pc):
        return await self._clients.register(pc_address(pc), FIRST_ID + pc, secrets.token_hex(32), f" mac={pc:012X}")

    async def pair(self, pc, registration):
        return await self._clients.pair(registration, pc_address(pc), pc_address(PCS - 1 - pc), FIRST_ID + pc)

    async def keep_sending(self, socket):
        while True:
            await socket.send(MESSAGE)
            await asyncio.sleep(0)

    async def keep_receiving(self, socket):
        while True:
            assert await socket.recv() == MESSAGE
            self.relayed += len(MESSAGE)


async def make_load(crowd):
    registrations = await asyncio.gather(*map(crowd.register, range(PCS)))
    streams = []

    async def open_session(pc):
        try:
            sockets = await asyncio.wait_for(crowd.pair(pc, registrations[pc]), PAIRING_SECONDS)
        except (AssertionError, OSError, websockets.WebSocketException):
            return False
        streams.extend(asyncio.create_task(crowd.keep_sending(socket)) for socket in sockets)
        if pc >= STALLED_SESSIONS:
            streams.extend(asyncio.create_task(crowd.keep_receiving(socket)) for socket in sockets)
        return True

    # In two waves, so that the second pairs while the first is busy.
    paired = await asyncio.gather(*map(open_session, range(SESSIONS // 2)))
    paired += await asyncio.gather(*map(open_session, range(SESSIONS // 2, SESSIONS)))

    broken, _ = await asyncio.wait(streams, timeout=BUSY_SECONDS, return_when=asyncio.FIRST_COMPLETED)
    assert not broken, broken
    assert all(registration.open for registration in registrations)
    print(f"{paired.count(False)} failed, {crowd.relayed >> 20} MiB relayed", flush=True)
    await asyncio.Future()  # The load stays until the lab ends.


def measure():
    with Lab() as lab:
        authority = Authority(lab.folder)
        server = lab.server(authority.issue(SERVER_ADDRESS))
        crowd = start_beside(server, __file__, server.url, authority.pem)
        failed, relayed = crowd.wait_for_line(r"^(\d+) failed, (.*)", timeout=600).groups()
        peak_kib = int(re.search(r"VmHWM:\s*(\d+)", Path(f"/proc/{server.process.pid}/status").read_text())[1])
    report("server-load", peak_kib / 1024, "MiB", at_most=256, detail=f"{PCS} PCs, {SESSIONS} sessions, {relayed}")
    report("server-load", int(failed), "failed pairings", at_most=0)


if len(sys.argv) == 1:
    measure()
else:
    _, most_descriptors = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (most_descriptors, most_descriptors))
    asyncio.run(make_load(Crowd(*sys.argv[1:])))

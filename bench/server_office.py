"""An office that deploys its PCs: 500 new PCs behind one address start together over TLS and, like the client, try
again 10 s after each failure. How long until all are registered, how many handshakes the office starts and how many
a second at most, without and with a crowd of other networks that holds every place for connections that have not
spoken yet."""

import asyncio
import collections
import math
import secrets
import sys
import time
from pathlib import Path

import websockets
from lab import Authority, Lab
from lab.figures import report
from lab.internet import SERVER_ADDRESS
from lab.server_clients import ServerClients, start_beside

OFFICE = 500
OFFICE_ADDRESS = "127.4.0.1"
FIRST_ID = 100_000_000
# What the client does: a 10 s limit on connecting, a ping every 25 s once registered, and 10 s between attempts.
CONNECT_SECONDS = 10
PING_SECONDS = 25
RETRY_SECONDS = 10
DEADLINE_SECONDS = 300
# Still all registered this much later.
HELD_SECONDS = 5
# Twice the places that the server has for connections that have not spoken yet, from 20 networks of their own.
CROWD = 2000
CROWD_SOURCES = 20
IDLE_CROWD = Path(__file__).resolve().parent.parent / "tests" / "lab" / "idle_crowd.py"


class Office(ServerClients):
    def __init__(self, url, root_pem):
        super().__init__(url, root_pem, open_timeout=CONNECT_SECONDS, ping_interval=PING_SECONDS, ping_timeout=None)
        self.began = time.monotonic()
        self.online = 0
        self.all_online = asyncio.Event()
        self.attempts = []
        self.failures = collections.Counter()

    async def pc(self, number):
        line = f"REGISTER {FIRST_ID + number} {secrets.token_hex(32)} v=0.11.4"
        while True:
            self.attempts.append(time.monotonic() - self.began)
            try:
                connection = await self.request(OFFICE_ADDRESS, line)
                reply = await connection.recv()
            except (OSError, asyncio.TimeoutError, websockets.WebSocketException) as error:
                self.failures[type(error).__name__] += 1
            else:
                if reply == "OK":
                    await self.stay_registered(connection)
                else:
                    self.failures[reply] += 1
                    connection.transport.close()
            await asyncio.sleep(RETRY_SECONDS)

    async def stay_registered(self, connection):
        self.online += 1
        if self.online == OFFICE:
            self.all_online.set()
        try:
            await connection.wait_closed()
        finally:
            self.online -= 1
            self.failures["lost"] += 1

    def most_in_a_second(self):
        return max(collections.Counter(math.floor(at) for at in self.attempts).values())


async def deploy(url, root_pem):
    office = Office(url, root_pem)
    pcs = [asyncio.create_task(office.pc(number)) for number in range(OFFICE)]
    try:
        await asyncio.wait_for(office.all_online.wait(), DEADLINE_SECONDS)
        seconds = time.monotonic() - office.began
        await asyncio.sleep(HELD_SECONDS)
    except asyncio.TimeoutError:
        seconds = math.inf
    failures = ",".join(f"{reason}={count}" for reason, count in office.failures.most_common()) or "none"
    print(f"online {office.online} after {seconds:.2f} handshakes {len(office.attempts)} "
          f"most {office.most_in_a_second()} failures {failures}", flush=True)
    for pc in pcs:
        pc.cancel()


def deployment(server, authority):
    office = start_beside(server, __file__, server.url, authority.pem)
    found = office.wait_for_line(r"^online (\d+) after (\S+) handshakes (\d+) most (\d+) failures (\S+)",
                                 timeout=DEADLINE_SECONDS + HELD_SECONDS + 60)
    office.kill()
    return int(found[1]), float(found[2]), int(found[3]), int(found[4]), found[5]


def measure():
    with Lab() as lab:
        authority = Authority(lab.folder)
        certificate = authority.issue(SERVER_ADDRESS)
        server = lab.server(certificate)
        alone = deployment(server, authority)
        # A server that has not heard of the office's IDs, since a PC that comes back claims no new one.
        server.stop()
        for file in server.data_file.parent.glob(server.data_file.name + "*"):
            file.unlink()
        server.start(certificate)
        sources = ",".join(f"127.2.{number}.1" for number in range(CROWD_SOURCES))
        crowd = start_beside(server, IDLE_CROWD, SERVER_ADDRESS, 443, CROWD, DEADLINE_SECONDS + 120, sources)
        crowd.wait_for_line(f"^{CROWD} open$", timeout=120)
        crowded = deployment(server, authority)
        crowd.kill()

    crowd_text = f"{CROWD} silent connections from {CROWD_SOURCES} other networks"
    for (online, seconds, handshakes, most, failures), among in ((alone, "alone"), (crowded, f"among {crowd_text}")):
        report("server office", online, f"of {OFFICE} online",
               at_least=OFFICE, detail=f"{among}, within {DEADLINE_SECONDS} s and still {HELD_SECONDS} s later")
        report("server office", seconds, "s until all were", at_most=DEADLINE_SECONDS,
               detail=f"{among}; {handshakes} handshakes, at most {most} in a second; failures {failures}")


if len(sys.argv) == 1:
    measure()
else:
    asyncio.run(deploy(*sys.argv[1:]))

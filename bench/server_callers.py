"""A crowd of networks that call one PC as often as they can must not keep it from the viewers of other networks: how
often a viewer from a network of its own reaches the PC, and how long its pairing takes, with and without the crowd."""

import asyncio
import secrets
import statistics
import sys
import time

import websockets
from lab import Authority, Lab
from lab.figures import report
from lab.internet import SERVER_ADDRESS
from lab.server_clients import ServerClients, start_beside

PC_ID = 100_000_000
CROWD = 10
CROWD_CALLS_EVERY = 0.1  # more often than the server allows any one network
WARMING_SECONDS = 20  # until the crowd has used up its bursts, and the PC's
TRIES = 10
TRY_EVERY = 1.0
PAIRING_SECONDS = 10


class Clients(ServerClients):
    """Each network is a loopback address of its own on the server's machine."""

    async def host(self, registered):
        """Joins every call, as the PC would."""
        registration = await self.register("127.1.0.1", PC_ID, secrets.token_hex(32))
        registered.set()
        joining = set()
        async for notice in registration:
            joining.add(task := asyncio.create_task(self.join(notice.replace("INCOMING", "JOIN"))))
            task.add_done_callback(joining.discard)

    async def reply(self, address, line):
        socket = await self.request(address, line)
        try:
            return await asyncio.wait_for(socket.recv(), PAIRING_SECONDS)
        finally:
            await socket.close()

    async def join(self, line):
        await self.reply("127.1.0.1", line)

    async def call(self, address):
        """Whether the call was paired, and how long it took."""
        began = time.monotonic()
        try:
            reply = await self.reply(address, f"CONNECT {PC_ID}")
        except (OSError, asyncio.TimeoutError, websockets.WebSocketException):
            reply = ""
        return reply.startswith("PAIRED"), time.monotonic() - began

    async def keep_calling(self, address, offset):
        await asyncio.sleep(offset)
        while True:
            await asyncio.gather(self.call(address), asyncio.sleep(CROWD_CALLS_EVERY))


async def newcomers(clients, first):
    """Each try comes from a network that has not called the PC before."""
    results = []
    for number in range(first, first + TRIES):
        results.append(await clients.call(f"127.3.0.{number}"))
        await asyncio.sleep(TRY_EVERY)
    return [seconds for paired, seconds in results if paired]


async def measure_on_the_server(url, root_pem):
    clients = Clients(url, root_pem)
    registered = asyncio.Event()
    host = asyncio.create_task(clients.host(registered))
    await registered.wait()
    alone = await newcomers(clients, 1)
    crowd = [asyncio.create_task(clients.keep_calling(f"127.2.0.{number + 1}", number * 2 / CROWD))
             for number in range(CROWD)]
    await asyncio.sleep(WARMING_SECONDS)
    crowded = await newcomers(clients, 1 + TRIES)
    for task in [host, *crowd]:
        task.cancel()
    print(" ".join(f"{seconds:.4f}" for seconds in alone), "|", " ".join(f"{seconds:.4f}" for seconds in crowded),
          flush=True)


def milliseconds(seconds):
    return statistics.median(seconds) * 1000 if seconds else float("inf")


def measure():
    with Lab() as lab:
        authority = Authority(lab.folder)
        server = lab.server(authority.issue(SERVER_ADDRESS))
        clients = start_beside(server, __file__, server.url, authority.pem)
        line = clients.wait_for_line(r"\|", timeout=300).string
    alone, crowded = ([float(word) for word in half.split()] for half in line.split("|"))
    crowd = f"{CROWD} networks calling {1 / CROWD_CALLS_EVERY:g} times a second each"
    report("server callers", len(crowded), f"of {TRIES} paired", at_least=TRIES - 1,
           detail=f"new networks among {crowd}; {len(alone)} of {TRIES} without the crowd")
    report("server callers", milliseconds(crowded), "ms", at_most=500,
           detail=f"median pairing among the crowd; {milliseconds(alone):.1f} ms without it")


if len(sys.argv) == 1:
    measure()
else:
    asyncio.run(measure_on_the_server(*sys.argv[1:]))

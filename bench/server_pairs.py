"""A few addresses that register PCs of their own and pair with them as often as the server lets them must neither push
out the PCs of networks that hold fewer connections nor keep new viewers from PCs of other networks: how many calls
from new networks to home PCs are paired, and how many registrations of an office behind one address and of home PCs
are lost, with and without such a crowd in the same run, at the server's default limits. The crowd also registers
again what it loses, answers pings and re-pairs as fast as it is pushed out. Plain `ws`, since what is measured is the
sharing out of places, not TLS."""

import asyncio
import resource
import secrets
import sys
import time

import websockets
from lab import Lab
from lab.figures import report
from lab.server_clients import ServerClients, start_beside

CROWD = 30
CROWD_PCS = 100  # each, and then as many pairs as it may
OFFICE_PCS = 100
HOMES = 300
CALLS = 10
CALL_EVERY = 1.0
REPLY_SECONDS = 10
FILL_SECONDS = 180  # at most; the crowd is full once it has stopped growing for STILL_SECONDS
STILL_SECONDS = 10
RETRY_SECONDS = 0.5  # after a refusal, as a crowd that does not want to spin would
FIRST_HOME_ID, FIRST_OFFICE_ID, FIRST_CROWD_ID = 100_000_000, 200_000_000, 300_000_000
OFFICE = "127.4.0.1"
OPENING_AT_ONCE = 50


def numbered(prefix, number):
    return f"{prefix}.{number // 250}.{number % 250 + 1}"


class Clients(ServerClients):
    def __init__(self, url):
        super().__init__(url, None, at_once=OPENING_AT_ONCE, max_queue=4, open_timeout=REPLY_SECONDS)
        self.kept = []  # paired connections, which stay open as sessions do

    async def reply(self, connection):
        return await asyncio.wait_for(connection.recv(), REPLY_SECONDS)

    async def pc(self, address, pc_id, registered):
        """A PC that joins every call from its own address, as the program does, and keeps its sessions."""
        registration = await self.register(address, pc_id, secrets.token_hex(32))
        registered.append(registration)
        async for notice in registration:
            asyncio.create_task(self.join(address, notice))

    async def join(self, address, notice):
        try:
            host = await self.request(address, notice.replace("INCOMING", "JOIN"))
            if (await self.reply(host)).startswith("PAIRED"):
                self.kept.append(host)
        except (OSError, asyncio.TimeoutError, websockets.WebSocketException):
            pass

    async def call(self, address, pc_id):
        """Whether a viewer from the address was paired with the PC."""
        try:
            viewer = await self.request(address, f"CONNECT {pc_id}")
            paired = (await self.reply(viewer)).startswith("PAIRED")
        except (OSError, asyncio.TimeoutError, websockets.WebSocketException):
            return False
        if paired:
            self.kept.append(viewer)
        return paired


class CrowdMember:
    """One address that registers PCs of its own, registers again those it loses, and pairs with them for ever."""

    def __init__(self, clients, number):
        self._clients = clients
        self._address = f"127.2.0.{number + 1}"
        self._first_id = FIRST_CROWD_ID + number * 1000
        self._registrations = {}
        self._pairs = []

    def held(self):
        open_ones = [c for c in [*self._registrations.values(), *self._pairs] if not c.closed]
        return len(open_ones)

    async def run(self):
        pc = 0
        while True:
            for number in range(CROWD_PCS):
                if number not in self._registrations or self._registrations[number].closed:
                    if not await self._register(number):
                        await asyncio.sleep(RETRY_SECONDS)
            pc = (pc + 1) % CROWD_PCS
            if not await self._pair(pc):
                await asyncio.sleep(RETRY_SECONDS)

    async def _register(self, number):
        try:
            registration = await self._clients.request(self._address, f"REGISTER {self._first_id + number} "
                                                                      f"{self._first_id + number:064x} v=0")
            if await self._clients.reply(registration) == "OK":
                self._registrations[number] = registration
                return True
        except (OSError, asyncio.TimeoutError, websockets.WebSocketException):
            pass
        return False

    async def _pair(self, number):
        registration = self._registrations.get(number)
        if registration is None or registration.closed:
            return False
        try:
            viewer = await self._clients.request(self._address, f"CONNECT {self._first_id + number}")
            notice = await self._clients.reply(registration)
            host = await self._clients.request(self._address, notice.replace("INCOMING", "JOIN"))
            replies = await asyncio.gather(self._clients.reply(viewer), self._clients.reply(host))
        except (OSError, asyncio.TimeoutError, websockets.WebSocketException):
            return False
        if not all(reply.startswith("PAIRED") for reply in replies):
            return False
        self._pairs += [viewer, host]
        self._pairs = [c for c in self._pairs if not c.closed]
        return True


async def calls(clients, first):
    """From networks that have not called before, to home PCs that nobody else calls."""
    paired = 0
    for call in range(CALLS):
        home = (first + call) * 7 % HOMES
        paired += await clients.call(numbered("127.5", first + call), FIRST_HOME_ID + home)
        await asyncio.sleep(CALL_EVERY)
    return paired


async def fill(crowd):
    """Until the crowd has stopped growing."""
    began = time.monotonic()
    most, grown = 0, time.monotonic()
    while time.monotonic() - began < FILL_SECONDS and time.monotonic() - grown < STILL_SECONDS:
        await asyncio.sleep(1)
        held = sum(member.held() for member in crowd)
        if held > most:
            most, grown = held, time.monotonic()
    return sum(member.held() for member in crowd)


async def measure_on_the_server(url):
    clients = Clients(url)
    registered = []
    pcs = [asyncio.create_task(clients.pc(numbered("127.3", home), FIRST_HOME_ID + home, registered))
           for home in range(HOMES)]
    pcs += [asyncio.create_task(clients.pc(OFFICE, FIRST_OFFICE_ID + pc, registered)) for pc in range(OFFICE_PCS)]
    while len(registered) < HOMES + OFFICE_PCS:
        await asyncio.sleep(0.1)
    alone = await calls(clients, 0)

    # Clients of their own, so that the crowd's connections do not queue before the others'.
    crowd_clients = Clients(url)
    crowd = [CrowdMember(crowd_clients, number) for number in range(CROWD)]
    tasks = [asyncio.create_task(member.run()) for member in crowd]
    held = await fill(crowd)
    crowded = await calls(clients, CALLS)
    lost = sum(registration.closed for registration in registered)
    for task in [*pcs, *tasks]:
        task.cancel()
    print(f"alone {alone} crowded {crowded} lost {lost} held {held}", flush=True)


def measure():
    with Lab() as lab:
        server = lab.server()
        clients = start_beside(server, __file__, server.url)
        line = clients.wait_for_line(r"^alone (\d+) crowded (\d+) lost (\d+) held (\d+)",
                                     timeout=FILL_SECONDS + 300)
    alone, crowded, lost, held = map(int, line.groups())
    report("server pairs", crowded, f"of {CALLS} paired", at_least=CALLS - 1,
           detail=f"new networks calling home PCs while {CROWD} addresses that pair with their own PCs hold {held} "
                  f"connections; {alone} of {CALLS} without them")
    report("server pairs", lost, "registrations lost", at_most=0,
           detail=f"of {HOMES} home PCs and an office of {OFFICE_PCS} behind one address, during the same")


if len(sys.argv) == 1:
    measure()
else:
    _, most_descriptors = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (most_descriptors, most_descriptors))
    asyncio.run(measure_on_the_server(*sys.argv[1:]))

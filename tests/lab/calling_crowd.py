"""Run on a node: strangers who call a PC by its ID through the server, from the node's addresses given, one after the
other. Once paired, every other one announces a direct-path address where nobody answers, as late as the PC waits for
it; after that none of them says a word. Each calls again as soon as it is sent away, and a second after a refusal, for at most `seconds` or until
its standard input ends. Prints "paired {in all} held {at once}" at every pairing, and as it ends, "{in all} paired, at
most {at once} held at once", and how many times the server answered each refusal.

    python3 calling_crowd.py URL ID COUNT SECONDS FROM,FROM...

`start_calling_crowd` runs it from the lab's side."""

import asyncio
import collections
import os
import sys

import websockets

DEAD_ADDRESS = b"P2P 203.0.113.250:9"
# The PC waits 5 s for it.
ANNOUNCEMENT_SECONDS = 4
PAUSE_AFTER_REFUSAL = 1
OPEN_SECONDS = 10


def start_calling_crowd(lab, server, pc_id, count, seconds, networks):
    """Runs this on a new node of the lab's internet, with an address of its own for each network, and returns its
    process once every caller has called."""
    node = lab.node(lan=lab.internet)
    sources = [str(lab.internet.subnet[150 + number]) for number in range(networks)]
    node.ip(*(f"address add {source}/{lab.internet.subnet.prefixlen} dev eth0" for source in sources))
    return node.start(sys.executable, __file__, server.url, pc_id, count, seconds, ",".join(sources))


class Tally:
    def __init__(self):
        self.paired = self.held = self.most = 0
        self.refusals = collections.Counter()

    def pairing(self):
        self.paired += 1
        self.held += 1
        self.most = max(self.most, self.held)
        print(f"paired {self.paired} held {self.held}", flush=True)


async def call_again_and_again(url, pc_id, source, announces, tally):
    while True:
        try:
            async with websockets.connect(url, local_addr=(source, 0), open_timeout=OPEN_SECONDS, compression=None,
                                          ping_interval=None, max_size=None) as server:
                await server.send(f"CONNECT {pc_id}")
                if not (answer := await server.recv()).startswith("PAIRED"):
                    tally.refusals[answer] += 1
                    await asyncio.sleep(PAUSE_AFTER_REFUSAL)
                    continue
                tally.pairing()
                try:
                    if announces:
                        await asyncio.sleep(ANNOUNCEMENT_SECONDS)
                        await server.send(DEAD_ADDRESS)
                    async for _ in server:
                        pass
                finally:
                    tally.held -= 1
        except (OSError, asyncio.TimeoutError, websockets.WebSocketException):
            await asyncio.sleep(PAUSE_AFTER_REFUSAL)


async def main(url, pc_id, count, seconds, sources):
    tally = Tally()
    input_ended = asyncio.Event()
    loop = asyncio.get_running_loop()
    loop.add_reader(sys.stdin.fileno(), lambda: os.read(sys.stdin.fileno(), 4096) or input_ended.set())
    callers = [asyncio.create_task(call_again_and_again(url, pc_id, sources[number % len(sources)], number % 2, tally))
               for number in range(count)]
    try:
        await asyncio.wait_for(input_ended.wait(), seconds)
    except asyncio.TimeoutError:
        pass
    for caller in callers:
        caller.cancel()
    await asyncio.gather(*callers, return_exceptions=True)
    print(f"{tally.paired} paired, at most {tally.most} held at once", flush=True)
    for answer, times in sorted(tally.refusals.items()):
        print(f"{answer}: {times}", flush=True)


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4]), sys.argv[5].split(",")))

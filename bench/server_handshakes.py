"""A flood of TLS handshakes must not keep PCs from the server: the time in which a PC registers and is paired with a
viewer, each from a network of its own, while three clients replay a recorded ClientHello from 30 addresses as fast as
the server takes it, beside the same without the flood, with the server's certificate on a P-256 key; and the same
from one address with a certificate on an RSA-2048 key, whose signature costs the server three times a whole P-256
handshake."""

import asyncio
import resource
import sys
import time
from pathlib import Path

from lab import Authority, Lab
from lab.figures import report
from lab.internet import SERVER_ADDRESS
from lab.server_clients import ServerClients, start_beside

FLOOD = Path(__file__).resolve().parent.parent / "tests" / "lab" / "handshake_flood.py"
FLOODS, IN_FLIGHT = 3, 2000
FLOOD_SECONDS = 30
WARMING_SECONDS = 2  # until the flood is at full strength
PAIRINGS = 10
PAIRING_SECONDS = 30  # at most, so that a server that never answers still ends the run
FIRST_ID = 100_000_000


def pc_address(number):
    return f"127.3.{number // 250}.{number % 250 + 1}"


def viewer_address(number):
    return f"127.4.{number // 250}.{number % 250 + 1}"


async def pair_repeatedly(url, root_pem, first_pc):
    clients = ServerClients(url, root_pem, max_queue=1, open_timeout=None)
    seconds = []
    for pc in range(first_pc, first_pc + PAIRINGS):
        pairing = clients.pairing_seconds(pc_address(pc), viewer_address(pc), FIRST_ID + pc, f"{pc:064x}")
        try:
            seconds.append(await asyncio.wait_for(pairing, PAIRING_SECONDS))
        except asyncio.TimeoutError:
            seconds.append(float("inf"))
    print("paired in " + " ".join(f"{s:.3f}" for s in seconds), flush=True)


def pairing(server, root_pem, first_pc):
    pairer = start_beside(server, __file__, server.url, root_pem, first_pc)
    line = pairer.wait_for_line(r"^paired in (.*)", timeout=PAIRINGS * PAIRING_SECONDS + 60)
    return [float(s) for s in line[1].split()]


def cpu_seconds(server):
    """What the server's process has spent, in user and system time."""
    fields = Path(f"/proc/{server.process.pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / 100


def listen_overflows(server):
    """How often the listen queue of the server's machine has been full, so that a connection was turned away."""
    netstat = server.node.run("cat", "/proc/net/netstat").splitlines()
    names, values = (line.split() for line in netstat if line.startswith("TcpExt:"))
    return int(values[names.index("ListenOverflows")])


def measure(sources, rsa_bits=None):
    with Lab() as lab:
        authority = Authority(lab.folder)
        server = lab.server(authority.issue(SERVER_ADDRESS, rsa_bits=rsa_bits))
        alone = pairing(server, authority.pem, first_pc=0)
        overflows, cpu, began = listen_overflows(server), cpu_seconds(server), time.monotonic()
        floods = [server.node.start(sys.executable, FLOOD, SERVER_ADDRESS, 443, SERVER_ADDRESS, sources,
                                    IN_FLIGHT, FLOOD_SECONDS) for _ in range(FLOODS)]
        time.sleep(WARMING_SECONDS)
        flooded = pairing(server, authority.pem, first_pc=PAIRINGS)
        counts = [flood.wait_for_line(r"^(\d+) answered (\d+) refused", timeout=FLOOD_SECONDS + 60) for flood in floods]
        seconds = time.monotonic() - began
        cpu = (cpu_seconds(server) - cpu) / seconds
        overflows = listen_overflows(server) - overflows
    answered, refused = (sum(int(count[i]) for count in counts) / seconds for i in (1, 2))
    name = f"server handshakes{' RSA' if rsa_bits else ''}"
    report(name, max(flooded), "s to pair", at_most=1,
           detail=f"slowest of {PAIRINGS} during a flood from {sources} address{'es' if sources > 1 else ''}; "
                  f"{max(alone):.3f} s without it")
    print(f"  {'RSA-2048' if rsa_bits else 'P-256'}: median {sorted(flooded)[PAIRINGS // 2]:.3f} s during the flood; "
          f"{answered:.0f} greetings answered and {refused:.0f} refused a second; server at {100 * cpu:.0f} % of a "
          f"core; {overflows} listen queue overflows", flush=True)


if len(sys.argv) == 1:
    measure(sources=30)
    measure(sources=1, rsa_bits=2048)
else:
    _, most_descriptors = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (most_descriptors, most_descriptors))
    url, root_pem, first_pc = sys.argv[1:]
    asyncio.run(pair_repeatedly(url, root_pem, int(first_pc)))
